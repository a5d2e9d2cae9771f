#pragma once

#include <string>

namespace ql {

// Which of the apps a user may share to are on the device, as the native
// plug-in bridge reports them. A plain value.
struct InstalledApps {
    bool Discord = false;
    bool Facebook = false;
    bool Instagram = false;
    bool Snapchat = false;
    bool Tiktok = false;
    bool Roblox = false;
    bool WhatsApp = false;
    bool X = false;

    // "InstalledApps: Discord=(True), Facebook=(False), ..." in field order.
    std::string ToString() const;
};

}  // namespace ql
