#include "diagnose/firewall_deutung.hpp"
#include "diagnose/firewall_leser.hpp"
#include "platform/netzstandmeldungen_win32.hpp"
#include "platform/windows_netzstand_win32.hpp"

namespace tarvok {

namespace {

class WindowsFirewallLeser final : public FirewallLeser {
public:
    explicit WindowsFirewallLeser(os::Weckruf& weckruf) : meldungen_(weckruf) {}

    FirewallLesung lesen(const std::vector<Ipv4Adresse>& adressen) override {
        return firewall_deuten(os::netzstand_lesen(adressen));
    }

    Anlass warten(std::chrono::milliseconds hoechstens) override {
        switch (meldungen_.warten(hoechstens)) {
        case os::Netzstandmeldungen::Anlass::gemeldet:
            return Anlass::gemeldet;
        case os::Netzstandmeldungen::Anlass::geweckt:
            return Anlass::geweckt;
        case os::Netzstandmeldungen::Anlass::frist:
            break;
        }
        return Anlass::frist;
    }

    bool meldet_firewall() const override { return meldungen_.meldet_firewall(); }

private:
    os::Netzstandmeldungen meldungen_;
};

} // namespace

FirewallLeserFabrik firewall_leser_des_systems() {
    return [](os::Weckruf& weckruf) { return std::make_unique<WindowsFirewallLeser>(weckruf); };
}

} // namespace tarvok
