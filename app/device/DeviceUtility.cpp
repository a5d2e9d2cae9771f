/*
 * Asks the Android plug-ins and the power service for device facts by calling Java methods through
 * short-lived handles. Plug-in calls start at PluginInstance, which fetches the object in the
 * class's static INSTANCE field. The advertising and app-set ids arrive later: RequestId passes a
 * callback proxy to the security plug-in, and the proxy's Invoke completes the task that the
 * caller received.
 */
#include "app/device/DeviceUtility.h"

#include <memory>

#include "app/application/ApplicationIdentity.h"
#include "app/device/AndroidJavaClass.h"
#include "base/Task.h"
#include "engine/SystemInfo.h"

namespace ql {

using engine::AndroidJavaClass;
using engine::AndroidJavaObject;

namespace {

AndroidJavaObject PluginInstance(const char* className) {
    AndroidJavaClass plugin(className);
    // The class handle is released on return, while the instance handle carries a reference of its
    // own. A null INSTANCE gives an empty handle, and the caller's next Call on it throws.
    return plugin.GetStatic<AndroidJavaObject>("INSTANCE");
}

base::Task<std::optional<std::string>> RequestId(const char* method, bool dropUnavailable) {
    base::TaskCompletionSource<std::optional<std::string>> source;
    auto callback = std::make_shared<DeviceUtility::AndroidIDCallback>();
    // OnId is set before the proxy is handed over, since the plug-in may answer before Call
    // returns. The lambda holds its own copy of source because the local one is gone once this
    // function returns.
    callback->OnId = [source, dropUnavailable](std::optional<std::string> id) {
        if (dropUnavailable && id && *id == DeviceUtility::UnavailableId)
            id.reset();
        source.TrySetResult(std::move(id));
    };
    // A failure here is thrown straight to the caller, not delivered through the task.
    PluginInstance(DeviceUtility::SecurityPluginClass).Call<void>(method, callback);
    return source.GetTask();
}

}  // namespace

void DeviceUtility::AndroidIDCallback::onString(std::optional<std::string> value) {
    if (OnId)
        OnId(std::move(value));
}

engine::JavaValue DeviceUtility::AndroidIDCallback::Invoke(const std::string& methodName,
                                                           std::span<const engine::JavaValue> args) {
    if (methodName == "onString") {
        // A missing, null or non-text argument stays nullopt, so the request still completes.
        std::optional<std::string> value;
        if (!args.empty())
            if (auto* text = std::get_if<std::string>(&args[0]))
                value = *text;
        onString(std::move(value));
    }
    return {};
}

bool DeviceUtility::IsAndroidTablet() {
    return PluginInstance(DeviceInfoPluginClass).Call<bool>("isTablet");
}

float DeviceUtility::GetBatteryTemperature() {
    return PluginInstance(DeviceInfoPluginClass).Call<float>("getBatteryTemperature");
}

std::string DeviceUtility::GetDeviceId() {
    return ApplicationIdentity::VendorId();
}

std::string DeviceUtility::GetAID() {
    auto id = PluginInstance(SecurityPluginClass).Call<std::optional<std::string>>("getAndroidId");
    return id ? *id : engine::SystemInfo::DeviceUniqueIdentifier();
}

base::Task<std::optional<std::string>> DeviceUtility::GetGAID() {
    return RequestId("getAdId", true);
}

base::Task<std::optional<std::string>> DeviceUtility::GetASID() {
    return RequestId("getAppSetId", false);
}

bool DeviceUtility::CheckAndroidThermals(AndroidThermalStatus& status, float& headroom) {
    // Each handle releases its reference when it leaves scope, also on a throw.
    AndroidJavaClass player(PlayerClass);
    AndroidJavaObject activity = player.GetStatic<AndroidJavaObject>("currentActivity");
    AndroidJavaObject context = activity.Call<AndroidJavaObject>("getApplicationContext");
    AndroidJavaObject power = context.Call<AndroidJavaObject>("getSystemService", "power");
    // The number is cast without a range check, and status is already written if the headroom call
    // below throws.
    status = static_cast<AndroidThermalStatus>(power.Call<int32_t>("getCurrentThermalStatus"));
    headroom = power.Call<float>("getThermalHeadroom", 30);
    return true;
}

}  // namespace ql
