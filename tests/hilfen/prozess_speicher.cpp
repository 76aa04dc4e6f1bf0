#include "hilfen/prozess_speicher.hpp"

#include <chrono>

#ifdef _WIN32
#  include "platform/windows_kopf.hpp"

#  include <psapi.h>
#else
#  include <fstream>
#  include <string>
#endif

std::size_t residenter_speicher() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS zaehler{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &zaehler, sizeof zaehler)) {
        return 0;
    }
    return zaehler.WorkingSetSize;
#else
    std::ifstream status("/proc/self/status");
    std::string wort;
    while (status >> wort) {
        if (wort == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
#endif
}

SpeicherSpitze::SpeicherSpitze()
    : thread_([this] {
          while (!ende_) {
              const std::size_t jetzt = residenter_speicher();
              if (jetzt > spitze_) {
                  spitze_ = jetzt;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
      }) {}

SpeicherSpitze::~SpeicherSpitze() { beenden(); }

std::size_t SpeicherSpitze::beenden() {
    ende_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    return spitze_;
}
