/*
 * Exercises DeviceUtility against scripted Java objects in place of a real Android device. The
 * fixture registers the two plug-in singletons, a test scripts the methods it needs, and calls to
 * DeviceUtility reach those scripts through AndroidBridge. Id requests are asynchronous: the
 * script starts a thread that answers through the proxy it was handed, while the test polls the
 * returned task. The bridge is global state, so the fixture ends each test by joining its threads,
 * clearing the bridge and checking that no Java reference is still held.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/application/ApplicationIdentity.h"
#include "app/device/AndroidBridge.h"
#include "app/device/AndroidJavaObject.h"
#include "app/device/DeviceUtility.h"
#include "base/Task.h"
#include "engine/SystemInfo.h"

namespace ql {
namespace {

using engine::AndroidBridge;
using engine::AndroidJavaProxy;
using engine::JavaValue;

// The security plug-in answers its id requests from a thread of its own,
// as the real one does.
class DeviceUtilityTests : public ::testing::Test {
protected:
    void SetUp() override {
        security = AndroidBridge::RegisterSingleton(DeviceUtility::SecurityPluginClass);
        device = AndroidBridge::RegisterSingleton(DeviceUtility::DeviceInfoPluginClass);
    }
    void TearDown() override {
        // Joining comes first: a std::thread destroyed while joinable ends the process, and an
        // answering thread still holds its proxy while the bridge is being cleared.
        for (auto& t : threads)
            t.join();
        AndroidBridge::Clear();
        EXPECT_EQ(AndroidBridge::LiveReferences(), 0);
    }

    // Scripts a method that takes the callback proxy as its first argument, returns a null value
    // at once and delivers the answer from another thread. The proxy and answer are captured by
    // value because the thread outlives the scripted call.
    void AnswerLater(const char* method, JavaValue answer) {
        security->SetMethod(method, [this, answer](std::span<const JavaValue> args) {
            auto proxy = std::get<std::shared_ptr<AndroidJavaProxy>>(args[0]);
            EXPECT_EQ(proxy->InterfaceName(), "com.zk.loam.android.StringCallback");
            threads.emplace_back([proxy, answer] {
                // The pause keeps the answer from arriving before the caller has its task back,
                // which the first test checks.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const JavaValue value[] = {answer};
                proxy->Invoke("onString", value);
            });
            return JavaValue();
        });
    }

    template <class T>
    static T Await(const base::Task<T>& task) {
        // The wait is bounded, so a callback that never arrives shows up as a failed expectation
        // after five seconds and not as a test that hangs in this loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        return task.Result();
    }

    std::shared_ptr<engine::JavaObjectScript> security;
    std::shared_ptr<engine::JavaObjectScript> device;
    std::vector<std::thread> threads;
};

// Both plug-in methods answer with the same constant, so the differing results come from
// DeviceUtility: GetGAID turns it into nullopt, while GetASID returns it unchanged.
TEST_F(DeviceUtilityTests, AdvertisingIdAllZeroBecomesAbsentAppSetIdPassesThrough) {
    AnswerLater("getAdId", std::string(DeviceUtility::UnavailableId));
    AnswerLater("getAppSetId", std::string(DeviceUtility::UnavailableId));
    auto gaid = DeviceUtility::GetGAID();
    auto asid = DeviceUtility::GetASID();
    EXPECT_FALSE(gaid.IsCompleted()) << "the task is returned before the plug-in answers";
    EXPECT_EQ(Await(gaid), std::nullopt);
    EXPECT_EQ(Await(asid), std::optional<std::string>(DeviceUtility::UnavailableId));
}

TEST_F(DeviceUtilityTests, IdsAndNullAnswers) {
    AnswerLater("getAdId", std::string("38400000-8cf0-11bd-b23e-10b96e40000d"));
    EXPECT_EQ(Await(DeviceUtility::GetGAID()), "38400000-8cf0-11bd-b23e-10b96e40000d");
    // A default JavaValue stands for a Java null, which has to come out as nullopt and not as an
    // empty string.
    AnswerLater("getAppSetId", JavaValue());
    EXPECT_EQ(Await(DeviceUtility::GetASID()), std::nullopt);
}

TEST_F(DeviceUtilityTests, AndroidIdFallsBackToTheEngineIdentifier) {
    engine::SystemInfo::SetDeviceUniqueIdentifier("engine-device-id");
    security->SetMethod("getAndroidId", [](auto) { return JavaValue(std::string("a1b2c3")); });
    EXPECT_EQ(DeviceUtility::GetAID(), "a1b2c3");
    // Scripting the same method again replaces the earlier answer. With null in place of "a1b2c3",
    // GetAID has to fall back to the identifier set on SystemInfo.
    security->SetMethod("getAndroidId", [](auto) { return JavaValue(); });
    EXPECT_EQ(DeviceUtility::GetAID(), "engine-device-id");
}

TEST_F(DeviceUtilityTests, DeviceInfoAndFixedAnswers) {
    bool tablet = true;
    // The lambda captures the local by reference, so changing tablet below changes the next
    // answer. The later EXPECT_FALSE therefore also shows that IsTablet asks Java again and keeps
    // no cached result.
    device->SetMethod("isTablet", [&](auto) { return JavaValue(tablet); });
    device->SetMethod("getBatteryTemperature", [](auto) { return JavaValue(31.5f); });
    EXPECT_TRUE(DeviceUtility::IsTablet());
    EXPECT_EQ(DeviceUtility::IsTablet(), DeviceUtility::IsAndroidTablet());
    tablet = false;
    EXPECT_FALSE(DeviceUtility::IsTablet());
    EXPECT_FLOAT_EQ(DeviceUtility::GetBatteryTemperature(), 31.5f);
    EXPECT_EQ(DeviceUtility::Platform(), "Android");
    EXPECT_EQ(DeviceUtility::GetIDFA(), std::nullopt);
    EXPECT_EQ(DeviceUtility::GetIDFV(), std::nullopt);

    ApplicationIdentity::SetVendorId(std::string("vendor-7"));
    EXPECT_EQ(DeviceUtility::GetDeviceId(), "vendor-7");
    // The vendor id is static state that the fixture does not reset, so the test clears it to keep
    // it out of later tests.
    ApplicationIdentity::SetVendorId(std::nullopt);
}

// Three different failures surface as the same exception type: a method without a script, a string
// where a boolean is expected, and a plug-in class that is no longer registered.
TEST_F(DeviceUtilityTests, JavaFailuresReachTheCaller) {
    EXPECT_THROW(DeviceUtility::IsTablet(), engine::AndroidJavaException) << "method not scripted";
    device->SetMethod("isTablet", [](auto) { return JavaValue(std::string("yes")); });
    EXPECT_THROW(DeviceUtility::IsTablet(), engine::AndroidJavaException) << "wrong result type";
    AndroidBridge::Clear();
    EXPECT_THROW(DeviceUtility::GetAID(), engine::AndroidJavaException) << "plug-in class missing";
}

// The player's activity, its context and the power service, each handed
// out as a bridge reference.
class ThermalTests : public DeviceUtilityTests {
protected:
    // Builds the chain that the thermal check walks: currentActivity on the player class,
    // getApplicationContext on the activity, getSystemService("power") on the context. Headroom is
    // left unscripted here, because each test supplies its own answer or failure.
    void SetUp() override {
        DeviceUtilityTests::SetUp();
        auto player = AndroidBridge::RegisterClass(DeviceUtility::PlayerClass);
        auto activity = std::make_shared<engine::JavaObjectScript>("android.app.Activity");
        auto context = std::make_shared<engine::JavaObjectScript>("android.content.Context");
        player->SetField("currentActivity", activity);
        activity->SetMethod("getApplicationContext", [context](auto) { return JavaValue(context); });
        context->SetMethod("getSystemService", [this](std::span<const JavaValue> args) {
            EXPECT_EQ(std::get<std::string>(args[0]), "power");
            return JavaValue(power);
        });
        power->SetMethod("getCurrentThermalStatus", [](auto) { return JavaValue(int32_t{3}); });
    }
    std::shared_ptr<engine::JavaObjectScript> power =
        std::make_shared<engine::JavaObjectScript>("android.os.PowerManager");
};

TEST_F(ThermalTests, StatusAndHeadroomWithEveryReferenceReleased) {
    float horizon = 0;
    power->SetMethod("getThermalHeadroom", [&](std::span<const JavaValue> args) {
        // std::get throws if the argument is not an int32_t, so this also pins the Java argument
        // type. The value is stored to be compared with 30 after the call.
        horizon = static_cast<float>(std::get<int32_t>(args[0]));
        return JavaValue(0.75f);
    });
    AndroidThermalStatus status{};
    float headroom = 0;
    EXPECT_TRUE(DeviceUtility::CheckAndroidThermals(status, headroom));
    EXPECT_EQ(status, AndroidThermalStatus::THERMAL_STATUS_SEVERE);
    EXPECT_FLOAT_EQ(headroom, 0.75f);
    EXPECT_FLOAT_EQ(horizon, 30);
    // Checked right after the call, since TearDown clears the bridge before its own count and
    // could hide a reference that the call itself kept.
    EXPECT_EQ(AndroidBridge::LiveReferences(), 0);
}

TEST_F(ThermalTests, FailingStepReleasesWhatWasTaken) {
    // The failure comes after the status has been scripted to succeed, at a point where activity,
    // context and service references have been handed out. They must be released while the
    // exception unwinds.
    power->SetMethod("getThermalHeadroom", [](auto) -> JavaValue {
        throw engine::AndroidJavaException("java.lang.IllegalStateException");
    });
    AndroidThermalStatus status{};
    float headroom = 0;
    EXPECT_THROW(DeviceUtility::CheckAndroidThermals(status, headroom), engine::AndroidJavaException);
    EXPECT_EQ(AndroidBridge::LiveReferences(), 0);
}

}  // namespace
}  // namespace ql
