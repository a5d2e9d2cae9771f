#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "engine/SystemInfo.h"

namespace ql {

// Who this installation is, as the application root tells the server: the
// product id (sent as "appId"), the operating system's name and the vendor
// id of the device (the "clientDeviceId" header, the logout request and the
// device utility's analytics id). The application root of the UI toolkit
// derives from it, so these read as UIApplication's own.
//
// The vendor id is asked of the platform once and then kept; on this
// platform it is the engine's stable device identifier.
//
// Threading: any thread.
class ApplicationIdentity {
public:
    static constexpr const char* DefaultProductId = "com.zk.quillmar";

    static std::string ProductId() { return DefaultProductId; }
    static std::string OS() { return "linux"; }

    static std::string VendorId() {
        std::lock_guard lock(_mutex);
        if (!_vendorId)
            _vendorId = engine::SystemInfo::DeviceUniqueIdentifier();
        return *_vendorId;
    }

    // Replaces the kept vendor id; nullopt asks the platform again at the
    // next read.
    static void SetVendorId(std::optional<std::string> vendorId) {
        std::lock_guard lock(_mutex);
        _vendorId = std::move(vendorId);
    }

protected:
    ApplicationIdentity() = default;

private:
    static inline std::mutex _mutex;
    static inline std::optional<std::string> _vendorId;
};

}  // namespace ql
