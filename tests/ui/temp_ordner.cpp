#include "temp_ordner.hpp"

#include <random>
#include <string>
#include <system_error>

TempOrdner::TempOrdner() {
    std::random_device zufall;
    const auto basis = std::filesystem::temp_directory_path();
    for (;;) {
        pfad_ = basis / ("tarvok-ui-test-" + std::to_string(zufall()) + std::to_string(zufall()));
        if (std::filesystem::create_directory(pfad_)) {
            return;
        }
    }
}

TempOrdner::~TempOrdner() {
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
}
