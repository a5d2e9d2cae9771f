#include "app/CoreModule.h"

#include "app/application/ApplicationIdentity.h"
#include "base/Task.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Networking_generated.h"

namespace ql {

std::string CoreModule::BuildVersion() {
    return QL_CLIENT_VERSION;
}

std::uint32_t CoreModule::SchemaAPIVersion() {
    PooledBuilder builder = FlatBufferBuilderPool::Get();
    builder->Finish(fbs::CreateAPIVersion(*builder));
    const std::uint32_t version =
        flatbuffers::GetRoot<fbs::APIVersion>(builder->GetBufferPointer())->version();
    FlatBufferBuilderPool::Release(std::move(builder));
    return version;
}

std::optional<std::string> CoreModule::GetUserDefault(const std::string& key) {
    std::string value = engine::PlayerPrefs::GetString(key);
    if (value.empty())
        return std::nullopt;
    return value;
}

bool CoreModule::GetUserDefaultBool(const std::string& key) {
    return engine::PlayerPrefs::GetInt(key, 0) == 1;
}

void CoreModule::SetUserDefault(const std::string& key, const std::string& value) {
    engine::PlayerPrefs::SetString(key, value);
}

base::Task<> CoreModule::LoadAsync(std::shared_ptr<AsyncContext>) {
    _clientVersion = BuildVersion();
    _deviceModel = engine::SystemInfo::DeviceModel();
    _applicationIdentifier = ApplicationIdentity::ProductId();

    _apiVersion = SchemaAPIVersion();
    co_return;
}

}  // namespace ql
