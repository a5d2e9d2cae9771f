#include "engine/PlayerPrefs.h"

#include "base/Hex.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/EngineState.h"

namespace ql::engine {

namespace detail {

namespace {

using Json = nlohmann::json;

constexpr int kFormat = 1;

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const std::uint32_t min[] = {0, 0x80, 0x800, 0x10000};
        if (cp < min[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    auto nibble = [](char c) -> int {
        const int value = base::HexDigitValue(c);
        if (value < 0) throw std::runtime_error("bad hex digit");
        return value;
    };
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex length");
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

// Text that is valid UTF-8 is stored as JSON text under `name`; any other
// bytes as hexadecimal under `name` + "Hex".
void PutBytes(Json& entry, const char* name, const std::string& bytes) {
    if (IsValidUtf8(bytes)) {
        entry[name] = bytes;
    } else {
        entry[std::string(name) + "Hex"] = ToHex(bytes);
    }
}

std::string GetBytes(const Json& entry, const char* name) {
    if (auto it = entry.find(name); it != entry.end()) return it->get<std::string>();
    return FromHex(entry.at(std::string(name) + "Hex").get<std::string>());
}

std::string Serialize(const std::map<std::string, PrefsStore::Value>& values) {
    Json entries = Json::array();
    for (const auto& [key, value] : values) {
        Json entry = Json::object();
        PutBytes(entry, "key", key);
        if (const auto* s = std::get_if<std::string>(&value)) {
            entry["type"] = "string";
            PutBytes(entry, "value", *s);
        } else if (const auto* i = std::get_if<int>(&value)) {
            entry["type"] = "int";
            entry["value"] = *i;
        } else {
            entry["type"] = "float";
            entry["bits"] = std::bit_cast<std::uint32_t>(std::get<float>(value));
        }
        entries.push_back(std::move(entry));
    }
    Json root = {{"format", kFormat}, {"entries", std::move(entries)}};
    return root.dump(1);
}

std::map<std::string, PrefsStore::Value> Parse(const std::string& text) {
    const Json root = Json::parse(text);
    if (root.at("format").get<int>() != kFormat) throw std::runtime_error("unknown format");
    std::map<std::string, PrefsStore::Value> values;
    for (const Json& entry : root.at("entries")) {
        std::string key = GetBytes(entry, "key");
        const std::string type = entry.at("type").get<std::string>();
        if (type == "string") {
            values[std::move(key)] = GetBytes(entry, "value");
        } else if (type == "int") {
            values[std::move(key)] = entry.at("value").get<int>();
        } else if (type == "float") {
            values[std::move(key)] = std::bit_cast<float>(entry.at("bits").get<std::uint32_t>());
        } else {
            throw std::runtime_error("unknown value type '" + type + "'");
        }
    }
    return values;
}

std::atomic<unsigned> g_tempCounter{0};

// Writes all of `data` to a new file and flushes it to the disk.
bool WriteFileDurably(const std::filesystem::path& path, const std::string& data, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

void PrefsStore::Load() {
    std::lock_guard lock(mutex);
    values.clear();
    dirty = false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        std::ostringstream text;
        text << in.rdbuf();
        values = Parse(text.str());
    } catch (const std::exception& e) {
        values.clear();
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + e.what() +
                        "); starting with no settings.");
    }
}

bool PrefsStore::Save() {
    std::lock_guard lock(mutex);
    const std::string data = Serialize(values);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp =
        path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1));
    std::string error;
    if (!WriteFileDurably(temp, data, error)) {
        std::filesystem::remove(temp, ec);
        Debug::LogError("PlayerPrefs: could not write " + temp.string() + ": " + error);
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        Debug::LogError("PlayerPrefs: could not replace " + path.string() + ": " + ec.message());
        return false;
    }
    dirty = false;
    return true;
}

}  // namespace detail

namespace {

detail::PrefsStore& Store(const char* what) { return detail::RequireState(what).prefs; }

template <class T>
T Get(const char* what, const std::string& key, const T& defaultValue) {
    auto& store = Store(what);
    std::lock_guard lock(store.mutex);
    auto it = store.values.find(key);
    if (it == store.values.end()) return defaultValue;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return defaultValue;
}

template <class T>
void Set(const char* what, const std::string& key, T value) {
    auto& store = Store(what);
    std::lock_guard lock(store.mutex);
    store.values[key] = std::move(value);
    store.dirty = true;
}

}  // namespace

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Set<std::string>("PlayerPrefs::SetString", key, value);
}
void PlayerPrefs::SetInt(const std::string& key, int value) { Set<int>("PlayerPrefs::SetInt", key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set<float>("PlayerPrefs::SetFloat", key, value); }

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>("PlayerPrefs::GetString", key, defaultValue);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return Get<int>("PlayerPrefs::GetInt", key, defaultValue);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Get<float>("PlayerPrefs::GetFloat", key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    auto& store = Store("PlayerPrefs::HasKey");
    std::lock_guard lock(store.mutex);
    return store.values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    auto& store = Store("PlayerPrefs::DeleteKey");
    std::lock_guard lock(store.mutex);
    if (store.values.erase(key) != 0) store.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    auto& store = Store("PlayerPrefs::DeleteAll");
    std::lock_guard lock(store.mutex);
    if (!store.values.empty()) store.dirty = true;
    store.values.clear();
}

void PlayerPrefs::Save() {
    auto& store = Store("PlayerPrefs::Save");
    {
        std::lock_guard lock(store.mutex);
        if (!store.dirty) return;
    }
    store.Save();
}

std::string PlayerPrefs::FilePath() { return Store("PlayerPrefs::FilePath").path.string(); }

}  // namespace ql::engine
