#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "protocol/ServerMessage.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers
namespace fbs::networking {
struct ClientMetadata;
}
namespace fbs::networking::socket::system {
struct UpdateClientMetadataQuestion;
}
namespace ql::engine {
class Coroutine;
}

namespace ql {

// The module that knows the client's own identity: the client version sent
// with every HTTP request and in the socket address, the protocol's API
// version, the device description sent with every login and whenever the
// server asks for it, the watch that reports screen rotations, and thin
// accessors of the engine's settings store.
//
// ClientVersion and APIVersion are set when the module loads; the API
// version is read from the protocol's own APIVersion table, so it lives in
// one place, the schema's default.
//
// Threading: main thread only.
class CoreModule final : public Module<CoreModule>, public IModule {
public:
    // The world game-server protocol that the client speaks.
    static constexpr const char* WorldAPIVersion = "1.49.0";

    const std::string& ClientVersion() const { return _clientVersion; }
    void SetClientVersion(std::string version) { _clientVersion = std::move(version); }
    std::uint32_t APIVersion() const { return _apiVersion; }
    void SetAPIVersion(std::uint32_t version) { _apiVersion = version; }

    // The version this build of the client carries.
    static std::string BuildVersion();
    // The version of the protocol's APIVersion table, read from a table
    // written with its default.
    static std::uint32_t SchemaAPIVersion();

    // The code of the current language ("en"): the localization's chosen
    // language, else the system's.
    static std::string LanguageCode();

    // Writes the client's metadata table into the caller's builder (which
    // stays the caller's; it must outlive the task). Awaits the platform's
    // identifiers. Main thread.
    base::Task<flatbuffers::Offset<fbs::networking::ClientMetadata>> AppendMetadata(
        flatbuffers::FlatBufferBuilder* builder) const;

    // The stored text for the key; nothing when absent or empty.
    static std::optional<std::string> GetUserDefault(const std::string& key);
    // True only when the stored integer is 1 (absent reads as 0).
    static bool GetUserDefaultBool(const std::string& key);
    static void SetUserDefault(const std::string& key, const std::string& value);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnMetadataQuestion(const ServerMessage<fbs::networking::socket::system::UpdateClientMetadataQuestion>&);

    std::string _operatingSystem;
    std::string _deviceModel;
    std::string _deviceName;
    std::string _applicationIdentifier;
    std::shared_ptr<engine::Coroutine> _screenSizeWatch;
    bool _listening = false;
    std::string _clientVersion;
    std::uint32_t _apiVersion = 0;
};

}  // namespace ql
