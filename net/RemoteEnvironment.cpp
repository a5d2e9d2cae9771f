/*
 * Turns the configuration document into enabled environment objects and holds the one in use. Load
 * reads the file and hands its text to Parse, which validates each entry, fills a Fields value and
 * passes it to Create; Create names the object and enables it, which compiles the host pattern.
 * Select picks from the resulting list but does not publish its choice: SetCurrent is a separate
 * step. The current pointer is shared by all threads and sits behind a mutex.
 */
#include "net/RemoteEnvironment.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <regex>

#include <nlohmann/json.hpp>

#include "base/DurableFile.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "core/content/IAssetManager.h"
#include "core/content/IFileManager.h"

namespace ql {

struct RemoteEnvironment::HostPattern {
    std::regex Regex;
};

namespace {

// Guards the pointer, not the object behind it. Current returns a copy of the pointer made under
// the lock, so an environment a caller still holds survives its replacement.
std::mutex g_currentMutex;
std::shared_ptr<RemoteEnvironment> g_current;

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes. The conversion goes byte by byte, so
    // "Production" becomes "production".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads an optional string field: an absent or null field gives an empty string, while a number,
// list or other type throws. Callers therefore cannot tell a missing field from an empty one, and
// Parse tests for empty where it requires a value.
std::string Text(const nlohmann::json& entry, const char* field) {
    const auto it = entry.find(field);
    if (it == entry.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw base::FormatException(std::string("Remote environment field '") + field + "' is not a string");
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<RemoteEnvironment> RemoteEnvironment::Current() {
    std::lock_guard lock(g_currentMutex);
    return g_current;
}

void RemoteEnvironment::SetCurrent(std::shared_ptr<RemoteEnvironment> environment) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(environment);
}

std::shared_ptr<RemoteEnvironment> RemoteEnvironment::Instantiate(const std::string& name,
                                                                  const std::string& cdnUrl,
                                                                  const std::string& descriptorUrl,
                                                                  const std::string& itemCdnUrl) {
    Fields fields;
    fields.CdnUrl = cdnUrl;
    fields.DescriptorUrl = descriptorUrl;
    fields.ItemCdnUrl = itemCdnUrl;
    return Create(name, std::move(fields));
}

std::shared_ptr<RemoteEnvironment> RemoteEnvironment::Create(const std::string& name, Fields fields) {
    auto environment = engine::ScriptableObject::CreateInstance<RemoteEnvironment>();
    // The name and the fields must be in place before OnEnable, which derives the host prefix from
    // the name and the matcher from the host pattern.
    environment->SetName(name);
    environment->_fields = std::move(fields);
    environment->OnEnable();
    return environment;
}

void RemoteEnvironment::OnEnable() {
    // Cleared first so that enabling again with an empty, overlong or broken pattern does not
    // leave the previous matcher active. A length of exactly 1024 is still compiled; 1025 is
    // refused.
    _hostMatchRegex.reset();
    if (_fields.HostMatch.size() > MaxHostMatchLength) {
        // std::regex compiles and matches recursively: a pattern this long is
        // a configuration fault that could take the client down.
        Log::Error("RemoteEnvironment " + Name() + ": host pattern is longer than " +
                   std::to_string(MaxHostMatchLength) + " characters; it recognises no host");
    } else if (!_fields.HostMatch.empty()) {
        try {
            _hostMatchRegex = std::make_shared<const HostPattern>(
                HostPattern{std::regex(_fields.HostMatch, std::regex::ECMAScript | std::regex::icase)});
        } catch (const std::regex_error& e) {
            // A broken pattern recognises no host rather than stopping start-up.
            Log::Error("RemoteEnvironment " + Name() + ": host pattern does not compile: " + e.what());
        }
    }
    // Set whatever became of the pattern. Enabling again overwrites a prefix given through
    // SetHostPrefix.
    _hostPrefix = Lower(Name());
}

bool RemoteEnvironment::HasFeature(const std::string& feature) const {
    return std::find(_fields.Features.begin(), _fields.Features.end(), feature) != _fields.Features.end();
}

bool RemoteEnvironment::ApplyContentFeatures(IAssetManager& assets, IFileManager& files) const {
    if (!HasFeature(ArtToolFeature))
        return false;
    assets.EnableCaching(false);
    files.ClearCache();
    return true;
}

bool RemoteEnvironment::CheckHostMatch(const std::string& host) const {
    // No host name is longer; the matcher's recursion stays shallow.
    if (!_hostMatchRegex || host.size() > 253)
        return false;
    // The search is unanchored: the pattern "test" also matches a host beginning with "latest".
    // Only ^ and $ inside the pattern tie it to the ends of the host.
    return std::regex_search(host, _hostMatchRegex->Regex);
}

std::vector<std::shared_ptr<RemoteEnvironment>> RemoteEnvironment::Parse(const std::string& json) {
    // With exceptions turned off, malformed JSON yields a discarded value, so a syntax error and a
    // root that is no object end in the same FormatException.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw base::FormatException("Remote environments are not a JSON object");
    const auto list = document.find("environments");
    if (list == document.end() || !list->is_array())
        throw base::FormatException("Remote environments have no 'environments' list");
    std::vector<std::shared_ptr<RemoteEnvironment>> environments;
    // Loading is all or nothing: a fault in one entry throws away the environments already built
    // from the entries before it.
    for (const auto& entry : *list) {
        if (!entry.is_object())
            throw base::FormatException("A remote environment is not a JSON object");
        const std::string name = Text(entry, "name");
        if (name.empty())
            throw base::FormatException("A remote environment has no name");
        Fields fields;
        fields.HttpUrl = Text(entry, "httpUrl");
        // An absent or empty socket URL passes the check below. One ending in "/socket?" passes
        // too, while one ending in "/socket" throws.
        fields.WebSocketUrl = Text(entry, "webSocketUrl");
        // The session appends "userId=" and its other parameters directly:
        // a socket URL that does not end where the query begins would put
        // them into the path.
        if (!fields.WebSocketUrl.empty() && fields.WebSocketUrl.back() != '?' && fields.WebSocketUrl.back() != '&')
            throw base::FormatException("The socket URL of remote environment '" + name +
                                        "' must end in '?' or '&', where its query begins");
        fields.CdnUrl = Text(entry, "cdnUrl");
        fields.ItemCdnUrl = Text(entry, "itemCdnUrl");
        fields.DescriptorUrl = Text(entry, "descriptorUrl");
        fields.WebApiUrl = Text(entry, "webApiUrl");
        fields.HostMatch = Text(entry, "hostMatch");
        // Unlike the string fields, a missing list or a value that is no array is ignored here and
        // leaves the list empty.
        if (const auto analytics = entry.find("analytics"); analytics != entry.end() && analytics->is_array())
            for (const auto& provider : *analytics)
                fields.Analytics.push_back(AnalyticsProvider{Text(provider, "name")});
        // Elements that are not strings are skipped without an error, so ["ArtTool", 5] gives one
        // feature.
        if (const auto features = entry.find("features"); features != entry.end() && features->is_array())
            for (const auto& feature : *features)
                if (feature.is_string())
                    fields.Features.push_back(feature.get<std::string>());
        // Create takes over the moved fields; the next entry starts with a fresh Fields value, so
        // nothing carries over between environments.
        environments.push_back(Create(name, std::move(fields)));
    }
    return environments;
}

std::vector<std::shared_ptr<RemoteEnvironment>> RemoteEnvironment::Load(const std::filesystem::path& path) {
    const auto read = base::DurableFile::Read(path, MaxFileBytes);
    // Tested apart from the other failures so that the message can name the limit, which works out
    // as 1024 KiB.
    if (read.Status == base::DurableFile::ReadStatus::TooLarge)
        throw base::IOException("Could not read remote environments from " + path.string() +
                                ": it is larger than " + std::to_string(MaxFileBytes / 1024) + " KiB");
    if (read.Status != base::DurableFile::ReadStatus::Ok)
        throw base::IOException("Could not read remote environments from " + path.string() + ": " +
                                read.Error);
    return Parse(read.Data);
}

std::shared_ptr<RemoteEnvironment> RemoteEnvironment::Select(
    const std::vector<std::shared_ptr<RemoteEnvironment>>& environments, const std::string& name) {
    if (environments.empty())
        return nullptr;
    // Both sides are lowered, so "production" selects "Production". Null entries are skipped by
    // the comparison.
    const std::string wanted = Lower(name);
    for (const auto& environment : environments)
        if (environment && Lower(environment->Name()) == wanted)
            return environment;
    // An unknown name is not reported: the first entry of the list acts as the default, so the
    // order in the file matters.
    return environments.front();
}

}  // namespace ql
