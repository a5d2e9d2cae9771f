#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ScriptableObject.h"
#include "platform/analytics/AnalyticsProvider.h"

namespace ql {

class IAssetManager;
class IFileManager;

// One server deployment and every endpoint of it, named after the
// deployment ("Production"). Environments are configuration shipped with
// the client (data/environments.json, read at start-up) and handed over as
// an ordered list; exactly one is Current for the whole run, and network
// components read their endpoints from it.
//
// Lifetime and threading: an environment is immutable once enabled, apart
// from HostPrefix (main thread). Current is set once at start-up, before the
// modules load, and may be read from any thread; components that derive
// values from it compare by object identity to notice a replacement.
class RemoteEnvironment : public engine::ScriptableObject {
public:
    struct Variable {
        std::string Name;
        std::string Value;
    };

    // The fields of one configured environment, in the file's order.
    struct Fields {
        std::string HttpUrl;
        std::string WebSocketUrl;
        std::string CdnUrl;
        std::string ItemCdnUrl;
        std::string DescriptorUrl;
        std::string WebApiUrl;
        std::string HostMatch;
        std::vector<AnalyticsProvider> Analytics;
        std::vector<std::string> Features;
    };

    // Caps on what a configuration file may hold.
    static constexpr std::size_t MaxFileBytes = 1024 * 1024;
    static constexpr std::size_t MaxHostMatchLength = 1024;

    // The feature word of environments used by the art team's tools.
    static constexpr const char* ArtToolFeature = "ArtTool";

    RemoteEnvironment() = default;

    static std::shared_ptr<RemoteEnvironment> Current();
    static void SetCurrent(std::shared_ptr<RemoteEnvironment> environment);

    // A new enabled environment with that name and those three URLs, every
    // other field empty.
    static std::shared_ptr<RemoteEnvironment> Instantiate(const std::string& name, const std::string& cdnUrl,
                                                          const std::string& descriptorUrl,
                                                          const std::string& itemCdnUrl);
    // A new enabled environment from its fields.
    static std::shared_ptr<RemoteEnvironment> Create(const std::string& name, Fields fields);

    // The environments of a configuration file, in order: a JSON object
    // {"environments": [{"name": ..., "httpUrl": ..., ...}]}. Throws
    // FormatException for a document of another shape, and for a socket
    // URL that does not end in "?" or "&" (its parameters are appended) and IOException when
    // the file cannot be read, is not a regular file (a FIFO, a device) or
    // is larger than MaxFileBytes. A host pattern longer than
    // MaxHostMatchLength is logged and recognises no host.
    static std::vector<std::shared_ptr<RemoteEnvironment>> Parse(const std::string& json);
    static std::vector<std::shared_ptr<RemoteEnvironment>> Load(const std::filesystem::path& path);

    // What the environment's features ask of the content layer once the
    // modules are loaded: an art-tool environment serves content that
    // changes under the artists' hands, so asset caching is turned off and
    // the file cache cleared. Returns whether anything was changed.
    bool ApplyContentFeatures(IAssetManager& assets, IFileManager& files) const;

    // The first environment whose name equals `name` ignoring case, else the
    // first one; null only for an empty list.
    static std::shared_ptr<RemoteEnvironment> Select(
        const std::vector<std::shared_ptr<RemoteEnvironment>>& environments, const std::string& name);

    // Compiles the host pattern (ignoring case) and sets HostPrefix to the
    // name in lower case. Create and Instantiate enable what they make.
    void OnEnable();

    const std::string& HttpUrl() const { return _fields.HttpUrl; }
    const std::string& WebSocketUrl() const { return _fields.WebSocketUrl; }
    const std::string& LegacyCdnUrl() const { return _fields.CdnUrl; }
    const std::string& ItemCdnUrl() const { return _fields.ItemCdnUrl; }
    const std::string& DescriptorUrl() const { return _fields.DescriptorUrl; }
    const std::string& WebApiUrl() const { return _fields.WebApiUrl; }
    const std::vector<AnalyticsProvider>& Analytics() const { return _fields.Analytics; }
    const std::vector<std::string>& Features() const { return _fields.Features; }

    const std::string& HostPrefix() const { return _hostPrefix; }
    void SetHostPrefix(std::string prefix) { _hostPrefix = std::move(prefix); }

    // Exact, case-sensitive membership of the feature words.
    bool HasFeature(const std::string& feature) const;
    // False without a host pattern; else whether it matches anywhere in the
    // host, ignoring case.
    bool CheckHostMatch(const std::string& host) const;

private:
    struct HostPattern;

    Fields _fields;
    // Compiled from HostMatch; kept behind a pointer so <regex> stays out
    // of this widely included header.
    std::shared_ptr<const HostPattern> _hostMatchRegex;
    std::string _hostPrefix;
};

}  // namespace ql
