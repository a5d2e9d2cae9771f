/*
 * Checks the core module's life cycle, the user defaults kept in PlayerPrefs and the cached vendor
 * id. The module has no API version until BindAsync has run, and Instance refers to it from then
 * until Unbind.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/CoreModule.h"
#include "app/application/ApplicationIdentity.h"
#include "base/Task.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ScriptableObject.h"
#include "engine/SystemInfo.h"

namespace ql {
namespace {

class CoreModuleTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the engine exists before the body starts
    // and is destroyed after it.
    engine::Engine engine;
};

TEST_F(CoreModuleTest, LoadReadsTheVersionsFromTheBuildAndTheSchema) {
    auto core = engine::ScriptableObject::CreateInstance<CoreModule>();
    EXPECT_EQ(core->APIVersion(), 0u);
    // The task has to be complete on return, as the lines below read its results without waiting.
    ASSERT_TRUE(core->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_EQ(core->APIVersion(), 131u);
    EXPECT_EQ(core->ClientVersion(), CoreModule::BuildVersion());
    EXPECT_FALSE(core->ClientVersion().empty());
    EXPECT_STREQ(CoreModule::WorldAPIVersion, "1.49.0");
    EXPECT_EQ(CoreModule::Instance(), core);
    core->Unbind();
    EXPECT_EQ(CoreModule::Instance(), nullptr);
}

TEST_F(CoreModuleTest, UserDefaultsTreatEmptyAsNothingAndOnlyOneAsTrue) {
    EXPECT_FALSE(CoreModule::GetUserDefault("k").has_value());
    // An empty string reads back as absent, so callers can't tell a cleared value from one never
    // set.
    CoreModule::SetUserDefault("k", "");
    EXPECT_FALSE(CoreModule::GetUserDefault("k").has_value());
    CoreModule::SetUserDefault("k", "v");
    EXPECT_EQ(CoreModule::GetUserDefault("k"), "v");

    EXPECT_FALSE(CoreModule::GetUserDefaultBool("b"));
    // Written through PlayerPrefs directly to reach integers other than 0 and 1; unlike in C++, 2
    // and -1 read as false.
    for (int stored : {2, 0, -1}) {
        engine::PlayerPrefs::SetInt("b", stored);
        EXPECT_FALSE(CoreModule::GetUserDefaultBool("b")) << stored;
    }
    engine::PlayerPrefs::SetInt("b", 1);
    EXPECT_TRUE(CoreModule::GetUserDefaultBool("b"));
}

TEST_F(CoreModuleTest, VendorIdIsTheDeviceIdentifierAskedOnce) {
    // Drops an id cached earlier. The first read keeps the value, so the change to device-b stays
    // unseen until the cache is cleared again.
    ApplicationIdentity::SetVendorId(std::nullopt);
    engine::SystemInfo::SetDeviceUniqueIdentifier("device-a");
    EXPECT_EQ(ApplicationIdentity::VendorId(), "device-a");
    engine::SystemInfo::SetDeviceUniqueIdentifier("device-b");
    EXPECT_EQ(ApplicationIdentity::VendorId(), "device-a");
    ApplicationIdentity::SetVendorId(std::nullopt);
    EXPECT_EQ(ApplicationIdentity::VendorId(), "device-b");
    EXPECT_EQ(ApplicationIdentity::ProductId(), "com.zk.quillmar");
}

}  // namespace
}  // namespace ql
