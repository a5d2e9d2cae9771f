#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ql {

// A country's names by language code, in the order they were added.
using LocaleNames = std::vector<std::pair<std::string, std::string>>;

// One country of the country-name asset. On disk the names are two parallel
// lists, keys and values; a name "*xx" stands for the name stored under the
// key "xx" of the same entry.
class LocaleDataEntry {
public:
    std::string CountryCode;
    LocaleNames Names;

    // Refills the two lists from Names, as the asset is about to be written.
    void OnBeforeSerialize();
    // Rebuilds Names from the pairs of equal index, up to the shorter list.
    void OnAfterDeserialize();

    std::string ToString() const;

    std::vector<std::string> Keys;
    std::vector<std::string> Values;
};

// The country names that ship with the app, a configuration asset written
// at build time. Read-only once loaded; safe to share between threads.
class LocaleData {
public:
    std::vector<LocaleDataEntry> Entries;

    // The asset from its JSON text; throws ArgumentException when it does not
    // parse or names a country twice.
    static std::shared_ptr<LocaleData> FromJson(const std::string& text);
    // The asset file; throws FileNotFoundException when it cannot be read.
    static std::shared_ptr<LocaleData> Load(const std::string& path);
    // The asset's JSON text, the lists refilled from the names first.
    std::string ToJson();

    bool Contains(const std::string& countryCode) const;
    // The entry's names, or none when the country has no entry.
    LocaleNames GetNames(const std::string& countryCode) const;

private:
    // Built after loading; an entry without a code is keyed by "".
    void BuildMap();

    std::unordered_map<std::string, size_t> _map;
};

}  // namespace ql
