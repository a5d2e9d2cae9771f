/*
 * Gathers what identifies this client, such as its versions, device, country and language, and
 * writes it into a FlatBuffers table for the server. LoadAsync fills the fields that stay the same
 * during a run, and AppendMetadata joins them with values read afresh at each call. When the
 * server asks for the metadata, OnMetadataQuestion runs AppendMetadata in a task and sends the
 * answer through the current session. LoadAsync must come before either, or the version and device
 * fields are still empty. Unload takes back the listener and the screen watch.
 */
#include "app/CoreModule.h"

#include <flatbuffers/flatbuffers.h>

#include "app/application/ApplicationIdentity.h"
#include "app/device/DeviceUtility.h"
#include "app/localization/Language.h"
#include "app/localization/LocalizationManager.h"
#include "app/networking/ISession.h"
#include "app/signals/ScreenSizeChanged.h"
#include "app/utils/CountryUtils.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"
#include "platform/INativePluginManager.h"
#include "protocol/ClientContentExtensions.h"
#include "protocol/ClientMetadataValues.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Networking_generated.h"
#include "protocol/System_generated.h"

namespace ql {

namespace {

namespace system = fbs::networking::socket::system;

// Makes empty text and absent text the same, so AppendMetadata has a single form for an unknown
// value.
std::optional<std::string> NonEmpty(std::optional<std::string> text) {
    if (text && text->empty())
        return std::nullopt;
    return text;
}

// Reports a rotation: only a change of both dimensions counts, so resizing
// a desktop window in one direction is no new orientation.
engine::Routine WatchScreenSize() {
    auto recorded = engine::Screen::CurrentSize();
    while (true) {
        co_yield nullptr;
        const auto now = engine::Screen::CurrentSize();
        // The recorded size moves on only when both sides differ from it. A turn from 1080x1920
        // that passes through 1920x1920 for one frame is therefore still reported, once, when
        // 1920x1080 arrives.
        if (now.width != recorded.width && now.height != recorded.height) {
            recorded = now;
            Signal<>::Dispatch(ScreenSizeChanged{now.width, now.height});
        }
    }
}

// The platform's identifiers come from its plug-ins; a platform without
// them (this desktop build has no Android classes) gives none, and the
// Android id falls back to the engine's identifier of the installation.
std::string AndroidId() {
    try {
        return DeviceUtility::GetAID();
    } catch (const std::exception&) {
        return engine::SystemInfo::DeviceUniqueIdentifier();
    }
}

// Takes the function rather than its task, so that an exception thrown by the call itself is
// caught as well as one thrown while awaiting. Either way the identifier is just missing and the
// rest of the metadata is still written.
base::Task<std::optional<std::string>> PluginId(base::Task<std::optional<std::string>> (*get)()) {
    try {
        co_return co_await get();
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

}  // namespace

std::string CoreModule::BuildVersion() {
    return QL_CLIENT_VERSION;
}

std::uint32_t CoreModule::SchemaAPIVersion() {
    PooledBuilder builder = FlatBufferBuilderPool::Get();
    builder->Finish(fbs::CreateAPIVersion(*builder));
    // The root points into the builder's buffer, so the number has to be copied out before the
    // builder goes back to the pool.
    const std::uint32_t version =
        flatbuffers::GetRoot<fbs::APIVersion>(builder->GetBufferPointer())->version();
    FlatBufferBuilderPool::Release(std::move(builder));
    return version;
}

std::string CoreModule::LanguageCode() {
    if (const auto language = LocalizationManager::Language(); language && !language->Code().empty())
        return language->Code();
    return LocalizationManager::LocalLanguageCode();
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

// Collects all the values first and touches the builder only in the last statement. No table is
// left half built in it while one of the awaits is pending.
base::Task<flatbuffers::Offset<fbs::networking::ClientMetadata>> CoreModule::AppendMetadata(
    flatbuffers::FlatBufferBuilder* builder) const {
    ClientMetadataValues values;
    values.Os = ApplicationIdentity::OS();
    values.OsVersion = _operatingSystem;
    values.DeviceName = _deviceName;
    values.DeviceModel = _deviceModel;
    values.BundleId = _applicationIdentifier;
    values.VendorId = ApplicationIdentity::VendorId();
    values.Locale = LanguageCode();
    std::shared_ptr<INativePluginManager> plugins;
    // Without a plug-in module these fields keep the defaults of ClientMetadataValues, and the
    // metadata is still written.
    if (Module<>::TryGet(plugins)) {
        values.MobileCountryCode = CountryUtils::NormalizeCountryCode(plugins->NetworkCountryCode().value_or(""));
        const auto store = co_await plugins->StoreCountryCodeAsync();
        values.StoreCountryCode = CountryUtils::NormalizeCountryCode(store.value_or(""));
        values.TimezoneName = NonEmpty(plugins->GetUserTimezoneName());
        values.UtcOffset = plugins->GetUserTimezoneOffsetInHours();
    }
    values.CountryCode = NonEmpty(LocalizationManager::LocalCountryCode());
    values.AnalyticsDeviceId = NonEmpty(DeviceUtility::GetDeviceId());
    values.Aid = NonEmpty(AndroidId());
    values.Gaid = NonEmpty(co_await PluginId(&DeviceUtility::GetGAID));
    values.Idfa = DeviceUtility::GetIDFA();
    values.Idfv = DeviceUtility::GetIDFV();
    values.Asid = NonEmpty(co_await PluginId(&DeviceUtility::GetASID));
    values.AppVersion = _clientVersion;
    co_return values.Write(*builder);
}

// A signal handler can't await, so the answer is built and sent in a task of its own that goes on
// after this method returns.
void CoreModule::OnMetadataQuestion(const ServerMessage<system::UpdateClientMetadataQuestion>&) {
    auto self = Instance();
    if (!self)
        return;
    Async::Run([self]() -> base::Task<> {
        PooledBuilder fbb = FlatBufferBuilderPool::Get();
        const auto metadata = co_await self->AppendMetadata(fbb.get());
        const auto answer = system::CreateUpdateClientMetadataAnswer(*fbb, metadata);
        ClientRequest request = ClientContentExtensions::ToClientRequest(answer, fbb);
        // The session is looked up after the identifiers have been awaited, so the answer goes to
        // the one present at that moment. If there is none, the answer is dropped.
        std::shared_ptr<ISession> session;
        if (!Module<>::TryGet(session))
            co_return;
        co_await session->WriteRequestAsync(std::move(request));
    });
}

base::Task<> CoreModule::LoadAsync(std::shared_ptr<AsyncContext>) {
    _clientVersion = BuildVersion();
    _operatingSystem = engine::SystemInfo::OperatingSystem();
    _deviceModel = engine::SystemInfo::DeviceModel();
    _deviceName = engine::SystemInfo::DeviceName();
    _applicationIdentifier = ApplicationIdentity::ProductId();

    _apiVersion = SchemaAPIVersion();
    // The watch is a frame routine: only a running engine steps it.
    if (engine::Engine::Instance() && Async::IsLoaded())
        _screenSizeWatch = Async::StartCoroutine(WatchScreenSize());
    // The flag keeps a repeated load from adding the listener twice, which would answer each
    // question twice.
    if (!_listening) {
        Signal<ServerMessage<system::UpdateClientMetadataQuestion>>::AddListener(
            {this, &CoreModule::OnMetadataQuestion});
        _listening = true;
    }
    co_return;
}

void CoreModule::Unload() {
    if (_listening) {
        Signal<ServerMessage<system::UpdateClientMetadataQuestion>>::RemoveListener(
            {this, &CoreModule::OnMetadataQuestion});
        _listening = false;
    }
    // The coroutine is stopped through its handle, which is then cleared so that another Unload
    // finds nothing to stop.
    if (_screenSizeWatch) {
        Async::StopCoroutine(_screenSizeWatch);
        _screenSizeWatch.reset();
    }
}

}  // namespace ql
