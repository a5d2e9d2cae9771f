#pragma once

#include <string>

namespace ql::engine {

// What the engine knows of the device. The processor count is the base
// layer's. Thread-safe.
class SystemInfo {
public:
    // Physical memory in megabytes.
    static int SystemMemorySize();
    // The machine's model name as the system reports it, or "Unknown".
    static std::string DeviceModel();
    // The operating system and its version as the system reports it
    // ("Linux 6.1.0-18-amd64"), or "Unknown".
    static std::string OperatingSystem();
    // The user-visible name of the machine (its host name), or "Unknown".
    static std::string DeviceName();
    // A stable random identifier of this installation, made on first use and
    // kept in the persistent data folder of the running engine (only in
    // memory when no engine runs). Tests may set it.
    static std::string DeviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string identifier);
};

}  // namespace ql::engine
