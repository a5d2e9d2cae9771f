/*
 * Checks how the light or dark flag follows from the stored choice and the device, and what a
 * change of that flag sets off: one signal, a swapped class on the root element and a drop of the
 * cached assets. Further tests cover the rewriting of colour tags and the names of app icons. The
 * fixture puts a scripted Java object in the device's place, records the signals, and counts
 * disposed images as proof of a cache drop. A test sets the device state or the stored choice
 * before AppearanceManager::Load, which takes the starting flag from them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/device/AndroidBridge.h"
#include "app/device/DeviceUtility.h"
#include "app/palettes/AppIconExtensions.h"
#include "app/palettes/AppearanceManager.h"
#include "app/palettes/LightMode.h"
#include "app/signals/AppFocusForwarder.h"
#include "app/signals/AppearanceChanged.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/content/AssetManager.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ScriptableObject.h"
#include "engine/ui/VisualElement.h"

namespace ql::appearancetest {

// An image asset that records its disposal, so a test can see the cache drop.
class ThemedImage final : public Asset {
public:
    static AssetAttribute Attribute() { return {AssetType::Image, std::nullopt}; }
    // Shared by all images and kept from one test to the next, which is why SetUp zeroes it.
    static inline int disposals = 0;

protected:
    void OnDispose() override { ++disposals; }
};

// A device whose dark mode the test switches, and a recorder of the signal.
class AppearanceTests : public ::testing::Test {
protected:
    void SetUp() override {
        AppearanceManager::ResetForTests();
        ModuleInjector::ResetForTests();
        Async::Load();
        AssetManager::RegisterAssetClass<ThemedImage>();
        ThemedImage::disposals = 0;
        device = engine::AndroidBridge::RegisterSingleton(DeviceUtility::DeviceInfoPluginClass);
        // The field is read at each call, so a test switches the device just by assigning
        // deviceDark. The lambda captures the fixture, so TearDown has to clear the bridge.
        device->SetMethod("isDarkModeEnabled", [this](auto) { return engine::JavaValue(deviceDark); });
        Signal<>::AddListener(listener);
    }
    void TearDown() override {
        // Also runs after tests that installed no forwarder, so Uninstall must accept that.
        AppFocusForwarder::Uninstall();
        // Removed before the manager is reset, so the teardown cannot reach the recorder.
        Signal<>::RemoveListener(listener);
        AppearanceManager::ResetForTests();
        assets->Unbind();
        Async::Unload();
        ModuleInjector::ResetForTests();
        engine::AndroidBridge::Clear();
    }

    engine::Engine engine;
    std::shared_ptr<engine::JavaObjectScript> device;
    bool deviceDark = false;
    std::vector<bool> signals;
    SignalDelegate<AppearanceChanged> listener = [this](const AppearanceChanged& s) {
        signals.push_back(s.IsDark());
    };
    std::shared_ptr<engine::VisualElement> root = std::make_shared<engine::VisualElement>("panel");
    std::shared_ptr<AssetManager> assets = engine::ScriptableObject::CreateInstance<AssetManager>();

    // Binds the real asset module with one released image waiting in its cache.
    void BindAssetsWithACachedImage() {
        ASSERT_TRUE(assets->BindAsync(nullptr).IsCompletedSuccessfully());
        CacheAnImage("themed");
    }
    void CacheAnImage(const std::string& name) {
        // Compared with the count so far rather than with 0, because a test may cache a second
        // image after the first has been disposed.
        const int before = ThemedImage::disposals;
        auto image = engine::ScriptableObject::CreateInstance<ThemedImage>();
        image->SetName(name);
        image->SetEstimatedSizeInBytes(100);
        // Giving the handle back at once leaves the image released but still cached, the state in
        // which a cache drop disposes it.
        assets->AddAsset(image, name + ".png")->Dispose();
        ASSERT_EQ(ThemedImage::disposals, before) << "a released asset waits in the cache";
    }
    int CacheDrops() const { return ThemedImage::disposals; }
};

TEST_F(AppearanceTests, BeforeLoadTheAppIsLight) {
    EXPECT_TRUE(AppearanceManager::IsLightModeEnabled());
    EXPECT_EQ(AppearanceManager::RootUssClass(), "lightmode");
}

TEST_F(AppearanceTests, FreshInstallFollowsTheDeviceAndLoadSendsNoSignal) {
    deviceDark = true;
    BindAssetsWithACachedImage();
    AppearanceManager::Load(root);
    // None is the stored choice, not the outcome: with nothing chosen the device decides, so a
    // dark device makes the app dark.
    EXPECT_EQ(AppearanceManager::CurrentAppearance(), Appearance::None);
    EXPECT_FALSE(AppearanceManager::IsLightModeEnabled());
    EXPECT_TRUE(root->ClassListContains("darkmode"));
    EXPECT_FALSE(root->ClassListContains("lightmode"));
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(CacheDrops(), 0);
}

TEST_F(AppearanceTests, WithoutTheDevicePlugInTheSystemCountsAsLight) {
    engine::AndroidBridge::Clear();  // the desktop player has no Android runtime
    BindAssetsWithACachedImage();
    AppearanceManager::Load(root);
    EXPECT_TRUE(AppearanceManager::IsLightModeEnabled());
    EXPECT_TRUE(root->ClassListContains("lightmode"));
    // An explicit choice does not need the device, so it takes effect without the plug-in.
    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_TRUE(root->ClassListContains("darkmode"));
    EXPECT_EQ(signals, (std::vector<bool>{true}));
}

TEST_F(AppearanceTests, StoredByNameAndUnreadableTextIsNone) {
    struct Case {
        const char* stored;
        Appearance expected;
    };
    // Names must match exactly, case included: "Dark" is read, while "dark" and the number "2"
    // fall back to None.
    for (const Case& c : {Case{"Dark", Appearance::Dark}, Case{"Light", Appearance::Light},
                          Case{"System", Appearance::System}, Case{"", Appearance::None},
                          Case{"dark", Appearance::None}, Case{"2", Appearance::None}}) {
        engine::PlayerPrefs::SetString("Quillmar.Appearance", c.stored);
        EXPECT_EQ(Settings::Appearance(), c.expected) << c.stored;
    }
    engine::PlayerPrefs::DeleteKey("Quillmar.Appearance");
    // A missing key reads the same as unreadable text.
    EXPECT_EQ(Settings::Appearance(), Appearance::None);

    AppearanceManager::Load(root);
    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_EQ(engine::PlayerPrefs::GetString("Quillmar.Appearance"), "Dark");
}

TEST_F(AppearanceTests, RealChangeSendsOneSignalSwapsClassesAndDropsTheLoadedCache) {
    BindAssetsWithACachedImage();
    AppearanceManager::Load(root);
    ASSERT_TRUE(root->ClassListContains("lightmode"));

    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_EQ(signals, std::vector<bool>{true});
    EXPECT_TRUE(root->ClassListContains("darkmode"));
    EXPECT_FALSE(root->ClassListContains("lightmode"));
    EXPECT_EQ(CacheDrops(), 1);

    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_EQ(signals.size(), 1u) << "the same choice again changes nothing";

    // The first change emptied the cache, so another image has to wait there for the second drop
    // to be seen: the count goes from 1 to 2.
    CacheAnImage("second");
    AppearanceManager::SetAppearance(Appearance::Light);
    EXPECT_EQ(signals, (std::vector<bool>{true, false}));
    EXPECT_TRUE(root->ClassListContains("lightmode"));
    EXPECT_EQ(CacheDrops(), 2);
}

TEST_F(AppearanceTests, ChoiceThatKeepsTheFlagIsStoredWithoutSignalOrCacheDrop) {
    BindAssetsWithACachedImage();
    deviceDark = true;
    engine::PlayerPrefs::SetString("Quillmar.Appearance", "System");
    AppearanceManager::Load(root);
    // System on a dark device is already dark. Choosing Dark changes what is stored but not the
    // flag, and only a change of the flag sends the signal and drops the cache.
    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_EQ(Settings::Appearance(), Appearance::Dark);
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(CacheDrops(), 0);
}

TEST_F(AppearanceTests, WithoutAssetModuleTheChangeStillSignals) {
    // The asset manager object exists but is not bound in this test, so the change must go through
    // without a module whose cache it could drop.
    AppearanceManager::Load(root);
    AppearanceManager::SetAppearance(Appearance::Dark);
    EXPECT_EQ(signals, std::vector<bool>{true});
    EXPECT_EQ(CacheDrops(), 0);
}

TEST_F(AppearanceTests, DeviceSwitchInBackgroundIsPickedUpOnFocusGainAndLoss) {
    // A repeated Install must not forward twice: each focus change would then ask the device twice
    // and break the call count below.
    AppFocusForwarder::Install();
    AppFocusForwarder::Install();
    deviceDark = true;
    AppearanceManager::Load(root);
    ASSERT_FALSE(AppearanceManager::IsLightModeEnabled());
    // Calls made up to here, such as those during loading, are left out of the count. Three focus
    // changes follow, each asking once, hence asked + 3.
    const int asked = device->CallCount("isDarkModeEnabled");

    engine.SetFocus(false);
    EXPECT_TRUE(signals.empty()) << "the device did not change";
    deviceDark = false;
    engine.SetFocus(true);
    EXPECT_EQ(signals, std::vector<bool>{false});
    EXPECT_TRUE(root->ClassListContains("lightmode"));

    deviceDark = true;
    engine.SetFocus(false);
    EXPECT_EQ(signals, (std::vector<bool>{false, true})) << "a focus loss is a change too";
    EXPECT_EQ(device->CallCount("isDarkModeEnabled"), asked + 3) << "asked afresh on each focus change";

    // The app is dark at this point and the device turns light, so a listener that was still
    // attached would send a third signal.
    AppearanceManager::Unload();
    deviceDark = false;
    engine.SetFocus(true);
    EXPECT_EQ(signals.size(), 2u) << "no listener after Unload";
}

TEST_F(AppearanceTests, ChosenAppearanceIgnoresTheDeviceOnFocus) {
    AppFocusForwarder::Install();
    engine::PlayerPrefs::SetString("Quillmar.Appearance", "Light");
    deviceDark = true;
    AppearanceManager::Load(root);
    EXPECT_TRUE(AppearanceManager::IsLightModeEnabled());
    // Either direction of a focus change makes an app that follows the device read it again, so
    // both are tried. The device is dark throughout, and taking its state over would show as a
    // signal.
    engine.SetFocus(false);
    engine.SetFocus(true);
    EXPECT_TRUE(signals.empty());
}

TEST_F(AppearanceTests, FixColorTagsInLightMode) {
    AppearanceManager::Load(root);
    ASSERT_TRUE(LightMode::IsEnabled());
    struct Case {
        const char* in;
        const char* out;
    };
    // The short form "<#" is always widened to "<color=#", and an alpha of FF is cut off before
    // the lookup: EFEDFFFF becomes EFEDFF and is swapped for 060607. A colour without a partner,
    // such as 123456FF, only loses its alpha. The lookup heeds case, so efedff stays as it is, and
    // with any other alpha, such as 80, the colour is kept whole.
    for (const Case& c : {
             Case{"<color=#EFEDFFFF>Hi</color>", "<color=#060607>Hi</color>"},
             Case{"<#141317>x", "<color=#FFFFFF>x"},
             Case{"<#efedff>x", "<color=#efedff>x"},
             Case{"<color=#EFEDFF80>x", "<color=#EFEDFF80>x"},
             Case{"<#123456FF>", "<color=#123456>"},
             Case{"a<#010104>b<color=#A8A7B5>c", "a<color=#F8F8F8>b<color=#4E5058>c"},
             Case{"", ""},
         })
        EXPECT_EQ(LightMode::FixColorTags(c.in), c.out) << c.in;
}

TEST_F(AppearanceTests, FixColorTagsLeavesTextAloneInDarkMode) {
    engine::PlayerPrefs::SetString("Quillmar.Appearance", "Dark");
    AppearanceManager::Load(root);
    // Even the FF alpha stays, so dark mode skips the whole rewrite and not just the swap.
    EXPECT_EQ(LightMode::FixColorTags("<color=#EFEDFFFF>Hi"), "<color=#EFEDFFFF>Hi");
}

TEST(LightModeSwaps, TenVereveraPairs) {
    const auto& swaps = LightMode::ColorSwaps();
    // The loop below finds missing or wrong pairs; only the size reveals an extra one.
    EXPECT_EQ(swaps.size(), 10u);
    const std::pair<const char*, const char*> expected[] = {
        {"EFEDFF", "060607"}, {"CCCADA", "313338"}, {"A8A7B5", "4E5058"}, {"7D7C88", "5C5E66"},
        {"575660", "9FA1A6"}, {"3F3E46", "DFDFE3"}, {"28272D", "F3F3F5"}, {"1B191F", "F4F5F7"},
        {"141317", "FFFFFF"}, {"010104", "F8F8F8"}};
    for (const auto& [dark, light] : expected) {
        auto it = swaps.find(dark);
        // Has to stop the test here, since the next line reads through the iterator.
        ASSERT_NE(it, swaps.end()) << dark;
        EXPECT_EQ(it->second, light) << dark;
    }
}

TEST(AppIcons, AddressableAndAnalyticsNames) {
    // Addressable names are lower case with underscores, and the number takes two digits:
    // Stylized1 gives "stylized_01". The analytics name is the enumerator as it is spelled.
    EXPECT_EQ(AppIconExtensions::ToAddressableName(AppIcon::Stylized1), "app_icon_stylized_01");
    EXPECT_EQ(AppIconExtensions::ToAddressableName(AppIcon::MaterialGold), "app_icon_material_gold");
    EXPECT_EQ(AppIconExtensions::ToAddressableName(AppIcon::Old), "app_icon_old");
    // A value without a name of its own does not fail: it gives the bare prefix here and empty
    // text from AnalyticsName.
    EXPECT_EQ(AppIconExtensions::ToAddressableName(static_cast<AppIcon>(25)), "app_icon_");
    EXPECT_EQ(AppIconExtensions::AnalyticsName(AppIcon::MaterialGold), "MaterialGold");
    EXPECT_EQ(AppIconExtensions::AnalyticsName(AppIcon::InvertedTangerine), "InvertedTangerine");
    EXPECT_EQ(AppIconExtensions::AnalyticsName(static_cast<AppIcon>(-1)), "");
}

}  // namespace ql::appearancetest
