#pragma once

namespace ql {

// What the platform the client was built for can do. Five fixed instances;
// Current is the build's. Immutable; any thread.
class Platform {
public:
    bool SupportsSoftwareKeyboards() const { return _softwareKeyboards; }
    bool SupportsPushNotifications() const { return _pushNotifications; }
    bool ShowPromoCodes() const { return _promoCodes; }

    static const Platform iOS;
    static const Platform Android;
    static const Platform MacOS;
    static const Platform Windows;
    static const Platform Linux;
    static const Platform& Current();

private:
    constexpr Platform(bool softwareKeyboards, bool pushNotifications, bool promoCodes)
        : _softwareKeyboards(softwareKeyboards),
          _pushNotifications(pushNotifications),
          _promoCodes(promoCodes) {}

    bool _softwareKeyboards;
    bool _pushNotifications;
    bool _promoCodes;
};

}  // namespace ql
