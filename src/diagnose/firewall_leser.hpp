#pragma once

#include "model/firewall_befund.hpp"
#include "platform/ipv4_adresse.hpp"
#include "platform/weckruf.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tarvok {

// What the firewall's watch asks of Windows' side. Made on the watch's
// reader thread and used there alone, since its calls into the system may
// take long or hang: it must hold nothing it does not own.
class FirewallLeser {
public:
    enum class Anlass {
        frist,    // the time was up
        geweckt,  // the watch's Weckruf rang
        gemeldet, // Windows reported a change of a network or of the firewall
    };

    virtual ~FirewallLeser() = default;

    // Reads the networks of these addresses of the PC and what the firewall
    // does to a kit there. Whatever it cannot read it leaves empty; an
    // exception counts as an empty reading.
    virtual FirewallLesung lesen(const std::vector<Ipv4Adresse>& adressen) = 0;
    virtual Anlass warten(std::chrono::milliseconds hoechstens) = 0;
    // Whether Windows reports changes of the firewall's rules and settings;
    // where it does not, the watch reads again now and then.
    virtual bool meldet_firewall() const = 0;
};

// Makes the reader, on the reader's thread; weckruf is the watch's and
// outlives the reader.
using FirewallLeserFabrik = std::function<std::unique_ptr<FirewallLeser>(os::Weckruf& weckruf)>;

// The system's reader: on Windows the Network List Manager, the Windows
// Firewall COM API and group policy's part of the registry
// (firewall_leser_win32.cpp); elsewhere none (empty), so nothing is ever
// read.
FirewallLeserFabrik firewall_leser_des_systems();

} // namespace tarvok
