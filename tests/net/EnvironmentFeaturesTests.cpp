/*
 * Checks what an environment's feature list does to content caching. Each test starts with a bound
 * asset manager, images that may be cached and one file in the cdn cache folder. It then applies
 * an environment's features and looks at the returned flag, the image type's AllowCache and the
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/content/Asset.h"
#include "core/content/AssetManager.h"
#include "core/content/AssetTypeInfo.h"
#include "net/RemoteEnvironment.h"
#include "tests/core/content/ContentFixture.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Gives AssetType::Image a registered class, so that ImagesCached has type info to read.
class FeatureImage : public Asset {
public:
    static AssetAttribute Attribute() { return {AssetType::Image, std::nullopt}; }
};

class EnvironmentFeaturesTest : public test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        AssetManager::RegisterAssetClass<FeatureImage>();
        ASSERT_TRUE(BindFileManager());
        _assets = engine::ScriptableObject::CreateInstance<AssetManager>();
        // Binding is a coroutine; SetUp pumps until it has completed, so no test sees a half-bound
        // manager.
        auto ctx =
            Async::Run([this](AsyncContext::Ptr c) -> base::Task<> { co_await _assets->BindAsync(c); });
        ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
        fs::create_directories(_cache.Path() / "cdn");
        std::ofstream(_cache.Path() / "cdn" / "item.zip") << "cached";
    }
    void TearDown() override {
        // The manager is unbound and released before the base fixture takes down what it was set
        // up on.
        _assets->Unbind();
        _assets.reset();
        ContentTest::TearDown();
    }
    bool ImagesCached() const { return _assets->GetTypeInfo(AssetType::Image)->AllowCache.load(); }

    std::shared_ptr<AssetManager> _assets;
};

TEST_F(EnvironmentFeaturesTest, AnArtToolEnvironmentTurnsCachingOffAndClearsTheFileCache) {
    RemoteEnvironment::Fields fields;
    fields.Features = {"ArtTool"};
    const auto art = RemoteEnvironment::Create("Art", fields);
    // Without this check, a flag that was off from the start would pass for one the feature turned
    // off.
    ASSERT_TRUE(ImagesCached());
    EXPECT_TRUE(art->ApplyContentFeatures(*_assets, Files()));
    EXPECT_FALSE(ImagesCached());
    EXPECT_FALSE(fs::exists(_cache.Path() / "cdn" / "item.zip"));
}

TEST_F(EnvironmentFeaturesTest, OtherEnvironmentsLeaveCachingAndTheCacheAlone) {
    RemoteEnvironment::Fields fields;
    // The lower-case "arttool" shows that the feature name is matched by exact case.
    fields.Features = {"arttool", "Other"};
    const auto plain = RemoteEnvironment::Create("Production", fields);
    EXPECT_FALSE(plain->ApplyContentFeatures(*_assets, Files()));
    EXPECT_TRUE(ImagesCached());
    EXPECT_TRUE(fs::exists(_cache.Path() / "cdn" / "item.zip"));
}

}  // namespace
}  // namespace ql
