#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// The resident memory of this process in bytes (VmRSS on Linux, the
// working set on Windows); 0 if the system does not say.
std::size_t residenter_speicher();

// Samples residenter_speicher() every few milliseconds on a thread of its
// own, from construction until spitze() is read for the last time or the
// object goes, and keeps the largest value.
class SpeicherSpitze {
public:
    SpeicherSpitze();
    ~SpeicherSpitze();
    SpeicherSpitze(const SpeicherSpitze&) = delete;
    SpeicherSpitze& operator=(const SpeicherSpitze&) = delete;

    // Ends the sampling and returns the largest value seen.
    std::size_t beenden();

private:
    std::atomic<bool> ende_{false};
    std::atomic<std::size_t> spitze_{0};
    std::thread thread_;
};

// Sanitizer builds run the heaviest loads with smaller counts: their
// allocators and shadow memory make every byte and thread cost far more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool UNTER_SANITIZER = true;
#else
inline constexpr bool UNTER_SANITIZER = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
// ASan keeps freed memory in quarantine, so resident memory grows with
// every allocation whatever the program holds: no bound can be checked.
inline constexpr bool SPEICHER_MESSBAR = false;
#else
inline constexpr bool SPEICHER_MESSBAR = true;
#endif
