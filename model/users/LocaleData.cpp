/*
 * Converts the country names between their JSON asset and memory, and looks them up by country
 * code. Load reads the file and hands its text to FromJson, which turns each entry's parallel
 * lists into name pairs and then indexes the entries. ToJson goes the other way, refilling the
 * lists before writing them.
 */
#include "model/users/LocaleData.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"

namespace ql {

void LocaleDataEntry::OnBeforeSerialize() {
    Keys.clear();
    Values.clear();
    for (const auto& [language, name] : Names) {
        Keys.push_back(language);
        Values.push_back(name);
    }
}

void LocaleDataEntry::OnAfterDeserialize() {
    Names.clear();
    const size_t count = std::min(Keys.size(), Values.size());
    for (size_t i = 0; i < count; ++i) {
        // A repeated key keeps its first place but takes the later value: keys en, de, en with
        // values A, B, C give en=C, de=B.
        auto existing = std::find_if(Names.begin(), Names.end(),
                                     [&](const auto& pair) { return pair.first == Keys[i]; });
        if (existing != Names.end())
            existing->second = Values[i];
        else
            Names.emplace_back(Keys[i], Values[i]);
    }
}

std::string LocaleDataEntry::ToString() const {
    std::string pairs;
    for (const auto& [language, name] : Names) {
        if (!pairs.empty())
            pairs += ", ";
        pairs += language + "=" + name;
    }
    return "LocaleDataEntry: countryCode=(" + CountryCode + ") entries=(" + pairs + ")";
}

std::shared_ptr<LocaleData> LocaleData::FromJson(const std::string& text) {
    auto data = std::make_shared<LocaleData>();
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        // A missing Entries throws, while a missing field within an entry falls back to empty. A
        // field of the wrong type throws as well, and the catch below turns these into
        // ArgumentException.
        for (const nlohmann::json& item : json.at("Entries")) {
            LocaleDataEntry entry;
            entry.CountryCode = item.value("CountryCode", std::string());
            entry.Keys = item.value("_keys", std::vector<std::string>());
            entry.Values = item.value("_values", std::vector<std::string>());
            entry.OnAfterDeserialize();
            data->Entries.push_back(std::move(entry));
        }
    } catch (const nlohmann::json::exception& e) {
        throw base::ArgumentException(std::string("LocaleData: not a country-name asset: ") + e.what());
    }
    // Contains and GetNames consult only the map, so it has to be filled before the object is
    // handed out.
    data->BuildMap();
    return data;
}

std::shared_ptr<LocaleData> LocaleData::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw base::FileNotFoundException("Could not find file '" + path + "'.");
    return FromJson(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

std::string LocaleData::ToJson() {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (LocaleDataEntry& entry : Entries) {
        entry.OnBeforeSerialize();
        entries.push_back({{"CountryCode", entry.CountryCode}, {"_keys", entry.Keys}, {"_values", entry.Values}});
    }
    // The ordered JSON type writes the fields in the order given here, and dump(1) indents by one
    // space.
    return nlohmann::ordered_json{{"Entries", entries}}.dump(1);
}

// The map holds positions in Entries, so it is right only while the entries keep their order and
// codes.
void LocaleData::BuildMap() {
    _map.clear();
    for (size_t i = 0; i < Entries.size(); ++i)
        if (!_map.emplace(Entries[i].CountryCode, i).second)
            throw base::ArgumentException("An item with the same key has already been added. Key: " +
                                          Entries[i].CountryCode);
}

bool LocaleData::Contains(const std::string& countryCode) const {
    return _map.count(countryCode) != 0;
}

// Returns a copy of the names as stored; a "*xx" reference is left for the caller to follow.
LocaleNames LocaleData::GetNames(const std::string& countryCode) const {
    const auto found = _map.find(countryCode);
    return found == _map.end() ? LocaleNames{} : Entries[found->second].Names;
}

}  // namespace ql
