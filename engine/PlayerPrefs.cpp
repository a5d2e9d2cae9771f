/*
 * Keeps typed settings in a map inside the engine state and moves them to and from a JSON file.
 * The static calls reach that store through Store, lock its mutex, and mark it dirty when they
 * change it. Load fills the map through Parse, and Save writes what Serialize makes of it. Two
 * flags steer saving: dirty lets an unchanged store skip the write, and persistent, cleared when
 * the file on disk could be neither read nor moved aside, turns saving off for the run.
 */
#include "engine/PlayerPrefs.h"

#include "base/DurableFile.h"
#include "base/Hex.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/EngineState.h"

namespace ql::engine {

namespace detail {

namespace {

using Json = nlohmann::json;

// Written into each file and compared on reading. After a change of this number, files with the
// old one are refused by Parse and moved aside by Load.
constexpr int kFormat = 1;
// Far more than any real store; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;

// Decides whether bytes may go into JSON as text; the JSON library throws on dumping a string that
// is not valid UTF-8. Empty input counts as valid.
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
        // The index of the last byte of the sequence must lie inside the string. A three-byte lead
        // at index 0 of a two-byte string gives 0 + 2 >= 2 and is refused before any read past the
        // end.
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 << 6 | 0x29,
            // which is 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by the number of extra bytes. It
        // refuses overlong forms: C0 80 decodes to 0, below 0x80. The surrogate range and values
        // above 0x10FFFF are refused as well.
        const std::uint32_t min[] = {0, 0x80, 0x800, 0x10000};
        if (cp < min[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Going through unsigned char keeps both digit indexes within 0 to 15; a negative char would
    // shift to a negative index.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    auto nibble = [](char c) -> int {
        const int value = base::HexDigitValue(c);
        if (value < 0)
            throw std::runtime_error("bad hex digit");
        return value;
    };
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd hex length");
    std::string out;
    out.reserve(hex.size() / 2);
    // The high digit comes first: "4a" gives 4 << 4 | 10, which is 74. The length check above
    // ensures that i + 1 exists.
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

// The plain name wins if both forms are present. With neither, at() throws a JSON exception, which
// Parse turns into its own message.
std::string GetBytes(const Json& entry, const char* name) {
    if (auto it = entry.find(name); it != entry.end())
        return it->get<std::string>();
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
            // The bits are stored as an unsigned integer because JSON has no way to write NaN or
            // infinity as numbers.
            entry["bits"] = std::bit_cast<std::uint32_t>(std::get<float>(value));
        }
        entries.push_back(std::move(entry));
    }
    Json root = {{"format", kFormat}, {"entries", std::move(entries)}};
    return root.dump(1);
}

// Reads a store written by Serialize. Errors name what is wrong in plain
// words and never repeat the file's text, which may hold old secrets.
std::map<std::string, PrefsStore::Value> Parse(const std::string& text) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Only the byte position is taken from the library's error, since its own message can
        // quote the input.
        throw std::runtime_error("it is not valid JSON (stopped at byte " + std::to_string(e.byte) + ")");
    }
    std::map<std::string, PrefsStore::Value> values;
    try {
        if (!root.is_object() || !root.contains("format") || !root["format"].is_number_integer())
            throw std::runtime_error("it has no format number");
        if (root["format"].get<long long>() != kFormat)
            throw std::runtime_error("it has format " + std::to_string(root["format"].get<long long>()) +
                                     ", which this client does not read");
        std::size_t index = 0;
        for (const Json& entry : root.at("entries")) {
            std::string key = GetBytes(entry, "key");
            const std::string type = entry.at("type").get<std::string>();
            // A key that occurs twice keeps the value of its later entry.
            if (type == "string") {
                values[std::move(key)] = GetBytes(entry, "value");
            } else if (type == "int") {
                values[std::move(key)] = entry.at("value").get<int>();
            } else if (type == "float") {
                values[std::move(key)] = std::bit_cast<float>(entry.at("bits").get<std::uint32_t>());
            } else {
                throw std::runtime_error("entry " + std::to_string(index) + " has an unknown value type");
            }
            ++index;
        }
    } catch (const Json::exception&) {
        // Missing fields and wrong JSON types end up here. The runtime_error messages thrown
        // above, and those from FromHex, are not JSON exceptions and pass through unchanged.
        throw std::runtime_error("its entries are not the settings this client writes");
    }
    return values;
}

}  // namespace

// Starts from an empty, clean, persistent store, so a second call forgets unsaved values. Problems
// with reading, parsing or moving the file are logged and leave the store empty.
void PrefsStore::Load() {
    std::lock_guard lock(mutex);
    values.clear();
    dirty = false;
    persistent = true;
    base::DurableFile::RemoveStaleTemporaries(path);
    const auto read = base::DurableFile::Read(path, kMaxFileBytes);
    using Status = base::DurableFile::ReadStatus;
    // With no file yet the store stays empty but persistent, so a later Save can create it.
    if (read.Status == Status::Missing)
        return;
    std::string problem;
    if (read.Status == Status::Ok) {
        try {
            values = Parse(read.Data);
            return;
        } catch (const std::exception& e) {
            values.clear();
            problem = e.what();
        }
    } else if (read.Status == Status::TooLarge) {
        problem = "it is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB";
    } else {
        // Unreadable for a reason the user has to fix (mode, a folder in its
        // place): the file is left as it is and nothing overwrites it.
        persistent = false;
        Debug::LogError("PlayerPrefs: cannot read " + path.string() + ": " + read.Error +
                        "; settings are kept in memory only this run and will not be saved.");
        return;
    }
    // The unusable file has to be out of the way before the next Save writes to the same path. If
    // it cannot be moved, saving is switched off so that the file is not overwritten.
    try {
        const auto aside = base::DurableFile::MoveAside(path);
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " because " + problem +
                        "; it was kept as " + aside.string() + " and settings start empty.");
    } catch (const std::exception& e) {
        persistent = false;
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " because " + problem +
                        ", and could not keep a copy (" + e.what() +
                        "); settings are kept in memory only this run and will not be saved.");
    }
}

// Returns false only when the write fails. The lock is held throughout, so the data written is one
// consistent state and no change can slip in before dirty is cleared.
bool PrefsStore::Save() {
    std::lock_guard lock(mutex);
    // The user was told at load that this run's settings stay in memory.
    if (!persistent)
        return true;
    const std::string data = Serialize(values);
    std::error_code ec;
    // The error code overload reports failure without throwing; the write is attempted either way.
    std::filesystem::create_directories(path.parent_path(), ec);
    try {
        base::DurableFile::Write(path, data, 0600);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("PlayerPrefs: ") + e.what());
        return false;
    }
    // Reached only after a successful write. A failed one leaves dirty set, so the next
    // PlayerPrefs::Save tries again.
    dirty = false;
    return true;
}

}  // namespace detail

namespace {

detail::PrefsStore& Store(const char* what) {
    return detail::RequireState(what).prefs;
}

// The stored kind must match T exactly, with no conversion: after SetInt of 3, GetFloat gives the
// default, not 3.0. The result is copied while the lock is held, so no reference into the map gets
// out.
template <class T>
T Get(const char* what, const std::string& key, const T& defaultValue) {
    auto& store = Store(what);
    std::lock_guard lock(store.mutex);
    auto it = store.values.find(key);
    if (it == store.values.end())
        return defaultValue;
    if (const T* value = std::get_if<T>(&it->second))
        return *value;
    return defaultValue;
}

// Replaces a value of any kind and marks the store dirty even when the new value equals the old
// one.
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
void PlayerPrefs::SetInt(const std::string& key, int value) {
    Set<int>("PlayerPrefs::SetInt", key, value);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Set<float>("PlayerPrefs::SetFloat", key, value);
}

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
    // Deleting an unknown key changes nothing and so causes no write.
    if (store.values.erase(key) != 0)
        store.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    auto& store = Store("PlayerPrefs::DeleteAll");
    std::lock_guard lock(store.mutex);
    // Has to be checked before the clear, which would make the map look empty in every case.
    if (!store.values.empty())
        store.dirty = true;
    store.values.clear();
}

std::vector<std::string> PlayerPrefs::GetKeys() {
    auto& store = Store("PlayerPrefs::GetKeys");
    std::lock_guard lock(store.mutex);
    std::vector<std::string> keys;
    keys.reserve(store.values.size());
    for (const auto& [key, value] : store.values)
        keys.push_back(key);
    return keys;
}

void PlayerPrefs::Save() {
    auto& store = Store("PlayerPrefs::Save");
    {
        // The lock is released before store.Save, which takes the same mutex itself. A change made
        // by another thread in between is simply included in that write.
        std::lock_guard lock(store.mutex);
        if (!store.dirty)
            return;
    }
    store.Save();
}

std::string PlayerPrefs::FilePath() {
    return Store("PlayerPrefs::FilePath").path.string();
}

}  // namespace ql::engine
