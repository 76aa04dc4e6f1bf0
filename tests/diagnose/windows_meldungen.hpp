#pragma once

#include "diagnose/firewall_leser.hpp"
#include "platform/weckruf.hpp"

#include <chrono>
#include <mutex>

namespace tarvok::testdaten {

// The reports of a stand-in for Windows, shared by the test, which reports
// a change as the Network List Manager or the registry would, and by the
// stand-in's reader on the watch's thread, which waits for them: a report
// rings the watch's Weckruf, so that the wait ends as it does for
// Windows' own.
class Windowsmeldungen {
public:
    // The reader is made, or gone (nullptr).
    void verbinden(os::Weckruf* weckruf) {
        const std::lock_guard lock(sperre_);
        weckruf_ = weckruf;
    }

    void melden() {
        const std::lock_guard lock(sperre_);
        ++offen_;
        if (weckruf_ != nullptr) {
            weckruf_->wecken();
        }
    }

    // As FirewallLeser::warten, on the reader's thread while it is made.
    FirewallLeser::Anlass warten(std::chrono::milliseconds hoechstens) {
        os::Weckruf* weckruf = nullptr;
        {
            const std::lock_guard lock(sperre_);
            weckruf = weckruf_;
        }
        const bool geweckt = weckruf->warten(hoechstens);
        const std::lock_guard lock(sperre_);
        if (offen_ > 0) {
            --offen_;
            return FirewallLeser::Anlass::gemeldet;
        }
        return geweckt ? FirewallLeser::Anlass::geweckt : FirewallLeser::Anlass::frist;
    }

private:
    std::mutex sperre_; // guards both
    os::Weckruf* weckruf_ = nullptr;
    int offen_ = 0; // reports not yet taken by a wait
};

} // namespace tarvok::testdaten
