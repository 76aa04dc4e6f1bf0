#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The few file operations the test protocol needs, on POSIX descriptors and
// Win32 handles. Every failure is thrown as SystemFehler.
namespace tarvok::os {

// A file opened for writing at its end (and for reading what it ends with).
// The destructor closes it quietly; schliessen() closes it and reports what
// the close reports.
class Datei {
public:
    // Opens pfad for appending and creates it if it is missing; neu() tells
    // whether this call created it. Creation is exclusive, so neu() is never
    // true for a file that someone else made in the meantime.
    static Datei zum_anhaengen_oeffnen(const std::filesystem::path& pfad);

    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    ~Datei();

    bool neu() const noexcept { return neu_; }
    bool offen() const noexcept { return offen_; }

    std::uint64_t laenge() const;
    // The last anzahl bytes of the file, fewer if it is shorter.
    std::string ende_lesen(std::size_t anzahl) const;
    // Writes all bytes at the end; on failure some of them may be written.
    void anhaengen(std::string_view bytes);
    // Waits until the data has reached the storage device.
    void sichern();
    void kuerzen(std::uint64_t laenge);
    // The handle is released even when the close reports an error.
    void schliessen();

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    Datei(Handle handle, bool neu) noexcept : handle_(handle), offen_(true), neu_(neu) {}
    // Reads up to anzahl bytes from the offset stelle into ziel and returns
    // how many it read: 0 only at the end of the file.
    std::size_t lesen_bei(std::uint64_t stelle, char* ziel, std::size_t anzahl) const;

    Handle handle_;
    bool offen_;
    bool neu_;
};

// Creates pfad with inhalt as one step: the file appears under its name
// only once all of inhalt is written and flushed, so a process killed
// meanwhile leaves no file (at worst, on systems without unnamed files, a
// stray "<name>.neu" beside it, replaced by the next call). Returns false,
// writing nothing, if pfad exists already.
bool datei_mit_inhalt_anlegen(const std::filesystem::path& pfad, std::string_view inhalt);

// Cuts the file at pfad back to laenge bytes.
void datei_kuerzen(const std::filesystem::path& pfad, std::uint64_t laenge);
void datei_entfernen(const std::filesystem::path& pfad);
// Creates ordner with all missing parents; an existing folder is fine.
void ordner_anlegen(const std::filesystem::path& ordner);

// Whether a failure with this error number means that another program
// holds the file open and keeps others from writing it, as a spreadsheet
// program does with the file it shows.
bool von_anderem_programm_gesperrt(int code) noexcept;

} // namespace tarvok::os
