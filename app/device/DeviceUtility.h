#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/device/AndroidJavaProxy.h"
#include "app/device/AndroidThermalStatus.h"
#include "base/TaskFwd.h"

namespace ql {

// What the client asks about the device in one place: platform name, tablet
// flag, battery temperature, thermal state and the identifiers reported to
// the server and to analytics. Every answer but the platform name comes
// from the app's Android plug-in classes through the Java bridge; each call
// looks the plug-in up again, so nothing is kept between calls.
//
// Threading: the synchronous calls run on the calling thread and block it
// for the Java call. The tasks of GetGAID and GetASID complete on the thread
// the plug-in answers on; nothing moves them to the main thread. A failure
// on the Java side reaches the caller as AndroidJavaException.
class DeviceUtility {
public:
    static constexpr const char* UnavailableId = "00000000-0000-0000-0000-000000000000";

    static constexpr const char* DeviceInfoPluginClass = "com.zk.loam.android.DeviceInfoPlugin";
    static constexpr const char* SecurityPluginClass = "com.zk.loam.android.SecurityPlugin";
    static constexpr const char* StringCallbackInterface = "com.zk.loam.android.StringCallback";
    // The engine's player class, whose static "currentActivity" is the
    // running activity.
    static constexpr const char* PlayerClass = "com.zk.engine.player.Player";

    // The plug-in's string callback, made for one request: its one method
    // "onString" hands the value to OnId when set.
    class AndroidIDCallback final : public engine::AndroidJavaProxy {
    public:
        AndroidIDCallback() : AndroidJavaProxy(StringCallbackInterface) {}
        std::function<void(std::optional<std::string>)> OnId;
        void onString(std::optional<std::string> value);
        engine::JavaValue Invoke(const std::string& methodName,
                                 std::span<const engine::JavaValue> args) override;
    };

    static std::string Platform() { return "Android"; }
    static bool IsTablet() { return IsAndroidTablet(); }
    static bool IsAndroidTablet();
    static float GetBatteryTemperature();

    // The application's vendor id, kept by the application root.
    static std::string GetDeviceId();
    // The Android id, or the engine's unique device identifier when the
    // plug-in has none.
    static std::string GetAID();
    // Completes with the advertising id; the all-zero id counts as none.
    static base::Task<std::optional<std::string>> GetGAID();
    // Completes with whatever app-set id the plug-in passes.
    static base::Task<std::optional<std::string>> GetASID();
    static std::optional<std::string> GetIDFV() { return std::nullopt; }
    static std::optional<std::string> GetIDFA() { return std::nullopt; }

    // Reads the power service's thermal status and its 30-second headroom
    // forecast; always true when it returns. Every bridge reference taken on
    // the way is released, also when a step throws.
    static bool CheckAndroidThermals(AndroidThermalStatus& status, float& headroom);
};

}  // namespace ql
