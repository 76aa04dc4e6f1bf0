#include "platform/weckruf.hpp"

#include "platform/system_fehler.hpp"
#include "platform/windows_kopf.hpp"

#include <algorithm>

namespace tarvok::os {

struct Weckruf::Innen {
    HANDLE ereignis = nullptr;
};

Weckruf::Weckruf() : innen_(std::make_unique<Innen>()) {
    // Auto-reset: one wait takes one wake-up; a set event stays set until
    // a wait takes it.
    innen_->ereignis = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (innen_->ereignis == nullptr) {
        throw SystemFehler(static_cast<int>(::GetLastError()));
    }
}

Weckruf::~Weckruf() { ::CloseHandle(innen_->ereignis); }

void Weckruf::wecken() noexcept { ::SetEvent(innen_->ereignis); }

bool Weckruf::warten(std::chrono::milliseconds hoechstens) {
    const auto ms = static_cast<DWORD>(std::clamp<long long>(hoechstens.count(), 0, INFINITE - 1));
    return ::WaitForSingleObject(innen_->ereignis, ms) == WAIT_OBJECT_0;
}

void* Weckruf::ereignis() const noexcept { return innen_->ereignis; }

} // namespace tarvok::os
