/*
 * Answers each query by asking the operating system or reading a small file at call time, and
 * falls back to 0 or "Unknown" when the source fails or is empty. Only the device identifier is
 * remembered: it lives in the running engine's state, or in a process-wide string when no engine
 * runs, and one mutex covers both places.
 */
#include "engine/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>
#include <system_error>

#include "engine/Debug.h"
#include "engine/EngineState.h"

namespace ql::engine {

namespace {

// Guards both identifier slots, so two first callers cannot each generate a different one.
std::mutex g_mutex;
std::string g_processIdentifier;

std::string RandomIdentifier() {
    // Each draw gives its low four bits as one digit, so a draw ending in binary 1011 adds 'b'; 32
    // digits carry 128 bits.
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id.push_back(digits[device() & 15]);
    return id;
}

// Accepts exactly the shape RandomIdentifier makes. Upper-case digits or a cut-off line fail, and
// the caller then replaces the stored file.
bool IsIdentifier(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The identifier kept in the persistent folder, made and stored when absent.
std::string PersistedIdentifier(const std::filesystem::path& folder) {
    const auto path = folder / "DeviceIdentifier";
    {
        // The inner scope closes the reader before the same path is opened for writing.
        std::ifstream in(path);
        std::string text;
        if (in && std::getline(in, text) && IsIdentifier(text)) return text;
    }
    std::string id = RandomIdentifier();
    std::ofstream out(path, std::ios::trunc);
    out << id << '\n';
    // A file that cannot be opened costs only a warning; the new identifier is still returned and
    // the caller keeps it in memory.
    if (!out) Debug::LogWarning("SystemInfo: could not store the device identifier in " + path.string());
    return id;
}

}  // namespace

int SystemInfo::SystemMemorySize() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // The product is taken in 64 bits because byte counts pass the range of int: 4194304 pages of
    // 4096 bytes give 16384.
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

std::string SystemInfo::DeviceModel() {
    std::ifstream in("/sys/class/dmi/id/product_name");
    std::string model;
    if (in && std::getline(in, model) && !model.empty()) return model;
    return "Unknown";
}

std::string SystemInfo::OperatingSystem() {
    struct utsname name {};
    if (::uname(&name) != 0 || name.sysname[0] == '\0') return "Unknown";
    return std::string(name.sysname) + " " + name.release;
}

std::string SystemInfo::DeviceName() {
    char host[256] = {};
    // The last byte is held back and stays zero, so a truncated name is still terminated.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "Unknown";
    return host;
}

std::string SystemInfo::DeviceUniqueIdentifier() {
    std::lock_guard lock(g_mutex);
    if (detail::EngineState* state = detail::CurrentState()) {
        // Empty means not yet loaded, so the file is read at most once while the state holds a
        // value.
        if (state->deviceUniqueIdentifier.empty())
            state->deviceUniqueIdentifier = PersistedIdentifier(state->persistentDataPath);
        return state->deviceUniqueIdentifier;
    }
    if (g_processIdentifier.empty()) g_processIdentifier = RandomIdentifier();
    return g_processIdentifier;
}

// Writes the slot the getter would read now and leaves the stored file alone. Setting an empty
// string makes the next read load or generate one again.
void SystemInfo::SetDeviceUniqueIdentifier(std::string identifier) {
    std::lock_guard lock(g_mutex);
    if (detail::EngineState* state = detail::CurrentState()) {
        state->deviceUniqueIdentifier = std::move(identifier);
    } else {
        g_processIdentifier = std::move(identifier);
    }
}

}  // namespace ql::engine
