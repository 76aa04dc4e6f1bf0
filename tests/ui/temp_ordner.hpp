#pragma once

#include <filesystem>

// A fresh, empty folder under the system's temp folder, removed with all its
// contents when the object goes.
class TempOrdner {
public:
    TempOrdner();
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    ~TempOrdner();

    const std::filesystem::path& pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};
