/*
 * Checks how the asset manager shares, caches and disposes assets, mostly by watching reference
 * counts, cache states and statistics. The test asset classes record each real disposal in one
 * list, and SetUp registers the classes, clears the list and the statistics, and creates a manager
 * that is not yet bound. A test can therefore hand over built-in assets first, then bind, load
 * through LoadNow or a Loader that it completes by hand, and give references back with Dispose.
 * Giving back the last reference either parks the asset in the cache or disposes it, depending on
 * its size, the limits and the caching switch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/AsyncTask.h"
#include "core/content/AssetExtensions.h"
#include "core/content/AssetLoadException.h"
#include "core/content/AssetManager.h"
#include "core/content/AssetNotFoundException.h"
#include "core/content/AssetStats.h"
#include "tests/core/content/ContentFixture.h"

namespace ql {
namespace {

using AssetPtr = std::shared_ptr<Asset>;
using AssetTask = AsyncTask<AssetPtr>;

// The list is a function-local static, so it outlives each test; SetUp has to clear it or names
// from an earlier test would show up in the next one.
std::vector<std::string>& Disposed() {
    static std::vector<std::string> names;
    return names;
}

class TestAsset : public Asset {
public:
    // Set by the OnAfterLoad hook, so a test can tell that the manager finished its own load step
    // and did not just hand the object through.
    bool afterLoad = false;

protected:
    // Runs on actual disposal, not on every Dispose call: a call that only drops a reference or
    // moves the asset to the cache adds nothing here. Names are appended in order, which lets
    // tests compare the order of disposal.
    void OnDispose() override { Disposed().push_back(Name()); }

private:
    void OnAfterLoad() override { afterLoad = true; }
};

class TestImage : public TestAsset {
public:
    static AssetAttribute Attribute() { return {AssetType::Image, std::nullopt}; }
};
class TestSkeleton : public TestAsset {
public:
    static AssetAttribute Attribute() { return {AssetType::Skeleton, ".json"}; }
};
class TestClothing : public TestAsset {
public:
    static AssetAttribute Attribute() { return {AssetType::Clothing, ".svg"}; }
};
// Has no Attribute and is not registered in SetUp, so lookups, loads and AddAsset can be tested
// with a class the manager does not know.
class Unregistered : public TestAsset {};

// The size given here decides whether a released asset may enter the cache, and it is what the
// size statistics add up. The name identifies the asset in Disposed() and, for a built-in asset,
// is also the key its id is made from.
template <class T>
std::shared_ptr<T> Make(const std::string& name, int32_t size) {
    auto asset = engine::ScriptableObject::CreateInstance<T>();
    asset->SetName(name);
    asset->SetEstimatedSizeInBytes(size);
    return asset;
}

class AssetManagerTest : public test::ContentTest {
protected:
    void SetUp() override {
        // The base step comes first because it creates the engine and loads the task layer on
        // which Bind and the loads run.
        ContentTest::SetUp();
        AssetManager::RegisterAssetClass<TestImage>();
        AssetManager::RegisterAssetClass<TestSkeleton>();
        // This class alone is registered with a URL loader, so it can be loaded without a
        // delegate. The name carries the URL, which shows that the loader received the key of the
        // request.
        AssetManager::RegisterAssetClass<TestClothing>([](const std::string& url) {
            return AssetTask::Completed(Make<TestClothing>("clothing " + url, 10));
        });
        AssetStats::Reset();
        Disposed().clear();
        // Created but left unbound, since SetBuiltIn is called before Bind in the tests that use
        // it.
        _assets = engine::ScriptableObject::CreateInstance<AssetManager>();
    }

    void TearDown() override {
        // Unbinding has to come before the base TearDown, which unloads the task layer and
        // destroys the engine. The pointer is null when a test has already dropped the manager
        // itself.
        if (_assets)
            _assets->Unbind();
        _assets.reset();
        ContentTest::TearDown();
    }

    void Bind() {
        RunInContext([this](AsyncContext::Ptr ctx) -> base::Task<> { co_await _assets->BindAsync(ctx); });
    }

    // A loader the test ends itself, counting its calls.
    struct Loader {
        int calls = 0;
        // One task is shared by all calls of the delegate, so a single SetResult or SetException
        // ends the load for every caller waiting on it.
        std::shared_ptr<AssetTask> pending = AssetTask::Pending();
        // The returned delegate captures this, so the Loader must stay alive for as long as the
        // manager may still call it.
        LoadAssetAsyncDelegate Delegate() {
            return [this] {
                ++calls;
                return pending;
            };
        }
    };

    // Loads an asset that is ready from the start, yet still steps frames, because the manager's
    // own task need not be complete when the call returns. The caller ends up holding one
    // reference. Use a fresh URL per asset: for a key already in the manager the existing asset is
    // returned and the one passed in is ignored.
    template <class T>
    std::shared_ptr<T> LoadNow(const std::string& url, AssetPtr asset) {
        auto task = _assets->LoadAssetAsync<T>(url, [asset] { return AssetTask::Completed(asset); });
        EXPECT_TRUE(RunUntil([&] { return task->IsCompleted(); }));
        return task->Result();
    }

    // Compares by pointer, and None means that the manager does not list the asset, as opposed to
    // listing it as Loaded or Cached.
    CachedAssetState StateOf(const AssetPtr& asset) {
        for (const auto& entry : _assets->GetCachedAssets())
            if (entry.Asset == asset)
                return entry.State;
        return CachedAssetState::None;
    }

    std::shared_ptr<AssetManager> _assets;
};

TEST_F(AssetManagerTest, LimitsDefaultTo128And16MiB) {
    EXPECT_EQ(_assets->CacheSize(), 134217728);
    EXPECT_EQ(_assets->MaxCachedAssetSize(), 16777216);
}

TEST_F(AssetManagerTest, ConcurrentLoadsShareOneLoaderCallAndCountReferences) {
    Bind();
    Loader loader;
    auto first = _assets->LoadAssetAsync<TestImage>("img/1", loader.Delegate());
    auto second = _assets->LoadAssetAsync<TestImage>("img/1", loader.Delegate());
    // The statistic counts requests, not loader calls: two requests are open here although the
    // loader runs once.
    EXPECT_EQ(AssetStats::Loading.Value(), 2);
    auto image = Make<TestImage>("one", 100);
    loader.pending->SetResult(image);
    ASSERT_TRUE(RunUntil([&] { return first->IsCompleted() && second->IsCompleted(); }));
    EXPECT_EQ(loader.calls, 1);
    EXPECT_EQ(first->Result(), image);
    EXPECT_EQ(second->Result(), image);
    EXPECT_TRUE(image->afterLoad);
    // Each of the two callers owns a reference, so it takes two Dispose calls before the asset can
    // move to the cache.
    EXPECT_EQ(image->Refs(), 2);
    EXPECT_EQ(image->Id(), AssetManager::GetObjectId(AssetType::Image, "img/1"));
    EXPECT_EQ(AssetStats::Loading.Value(), 0);
    EXPECT_EQ(AssetStats::TotalSize.Value(), 100);

    image->Dispose();
    image->Dispose();
    EXPECT_EQ(StateOf(image), CachedAssetState::Cached);
    EXPECT_FALSE(image->IsDisposed());
    EXPECT_EQ(AssetStats::CachedSize.Value(), 100);

    // Taken back from the cache without a loader call.
    Loader again;
    auto third = _assets->LoadAssetAsync<TestImage>("img/1", again.Delegate());
    // Asserted without stepping a frame: an asset taken from the cache must be handed out within
    // the call itself.
    ASSERT_TRUE(third->IsCompleted());
    EXPECT_EQ(third->Result(), image);
    EXPECT_EQ(again.calls, 0);
    EXPECT_EQ(image->Refs(), 1);
    EXPECT_EQ(StateOf(image), CachedAssetState::Loaded);
    // Taking the asset back also removes it from the cached count, so it is not counted as loaded
    // and cached at once.
    EXPECT_EQ(AssetStats::CachedRefs.Value(), 0);

    // A surplus Dispose is ignored.
    image->Dispose();
    image->Dispose();
    // The count stops at 0 instead of going to -1. A negative count would make the next load start
    // one reference short.
    EXPECT_EQ(image->Refs(), 0);
    EXPECT_EQ(StateOf(image), CachedAssetState::Cached);
}

TEST_F(AssetManagerTest, EvictionTakesTheOldestReleasedFirst) {
    Bind();
    _assets->SetCacheSize(100);
    // An asset of exactly the maximum size is still cached, as the 40-byte images show.
    _assets->SetMaxCachedAssetSize(40);
    std::vector<std::shared_ptr<TestImage>> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(
            LoadNow<TestImage>("e/" + std::to_string(i), Make<TestImage>("e" + std::to_string(i), 40)));
    // Released in the order e0, e1, e2. The first two take 80 of 100 bytes; the third would make
    // 120, so e0 goes and 80 bytes remain.
    for (auto& image : images)
        image->Dispose();
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"e0"}));
    EXPECT_EQ(StateOf(images[1]), CachedAssetState::Cached);
    EXPECT_EQ(StateOf(images[2]), CachedAssetState::Cached);
    EXPECT_EQ(AssetStats::CachedSize.Value(), 80);
    EXPECT_EQ(AssetStats::TotalSize.Value(), 80);
    AssetPtr evicted;
    // An evicted asset must also be gone from the lookup by id, or callers could be given a
    // disposed object.
    EXPECT_FALSE(_assets->TryGetAssetById(AssetManager::GetObjectId(AssetType::Image, "e/0"), evicted));
}

TEST_F(AssetManagerTest, AssetsTooLargeOrWithoutSizeAreDisposedAtOnce) {
    Bind();
    // 20 MiB is above the default limit of 16 MiB for a single asset, although it would fit into
    // the 128 MiB cache.
    auto big = LoadNow<TestImage>("big", Make<TestImage>("big", 20 * 1024 * 1024));
    // A size of 0 means the cache could not account for the asset, so it is disposed on release
    // instead of being kept at no apparent cost.
    auto empty = LoadNow<TestImage>("empty", Make<TestImage>("empty", 0));
    big->Dispose();
    empty->Dispose();
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"big", "empty"}));
    EXPECT_TRUE(_assets->GetCachedAssets().empty());
    EXPECT_EQ(AssetStats::TotalSize.Value(), 0);
}

TEST_F(AssetManagerTest, FailedLoadReachesEveryCallerAndTheNextRequestLoadsAgain) {
    Bind();
    Loader failing;
    auto first = _assets->LoadAssetAsync<TestSkeleton>("sk", failing.Delegate());
    auto second = _assets->LoadAssetAsync<TestSkeleton>("sk", failing.Delegate());
    // The shared task fails once, and both callers must see the same error. Nothing of the failed
    // load may stay registered, or the next request would join it instead of calling its own
    // loader.
    failing.pending->SetException(std::make_exception_ptr(base::IOException("broken")));
    ASSERT_TRUE(RunUntil([&] { return first->IsCompleted() && second->IsCompleted(); }));
    EXPECT_EQ(base::ExceptionMessage(first->Error()), "broken");
    EXPECT_EQ(base::ExceptionMessage(second->Error()), "broken");
    EXPECT_TRUE(_assets->GetCachedAssets().empty());
    EXPECT_EQ(AssetStats::Loading.Value(), 0);

    Loader working;
    auto third = _assets->LoadAssetAsync<TestSkeleton>("sk", working.Delegate());
    working.pending->SetResult(Make<TestSkeleton>("sk", 5));
    ASSERT_TRUE(RunUntil([&] { return third->IsCompleted(); }));
    EXPECT_EQ(working.calls, 1);
    EXPECT_TRUE(third->IsSuccess());

    // A loader that ends without an asset is a failed load.
    auto none = _assets->LoadAssetAsync<TestSkeleton>("none", [] { return AssetTask::Completed(nullptr); });
    ASSERT_TRUE(RunUntil([&] { return none->IsCompleted(); }));
    EXPECT_TRUE(none->IsFaulted());
}

TEST_F(AssetManagerTest, SwitchingImageCachingOffEmptiesTheCacheForImagesOnly) {
    Bind();
    auto image = LoadNow<TestImage>("i", Make<TestImage>("i", 10));
    image->Dispose();
    EXPECT_EQ(StateOf(image), CachedAssetState::Cached);
    _assets->EnableCaching(false);
    // Switching off acts at once on images already cached; it does not wait for the next release.
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"i"}));
    auto later = LoadNow<TestImage>("j", Make<TestImage>("j", 10));
    later->Dispose();
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"i", "j"}));
    // Skeletons are still cached while the switch is off, so the switch must be checked per asset
    // type.
    auto skeleton = LoadNow<TestSkeleton>("s", Make<TestSkeleton>("s", 10));
    skeleton->Dispose();
    EXPECT_EQ(StateOf(skeleton), CachedAssetState::Cached);
    _assets->EnableCaching(true);
    auto again = LoadNow<TestImage>("k", Make<TestImage>("k", 10));
    again->Dispose();
    EXPECT_EQ(StateOf(again), CachedAssetState::Cached);
}

TEST_F(AssetManagerTest, LookupsByIdentityAndByKey) {
    Bind();
    auto image = LoadNow<TestImage>("lookup", Make<TestImage>("lookup", 10));
    std::shared_ptr<TestSkeleton> wrong;
    // The id exists but belongs to an image. The lookup must fail without taking a reference,
    // since the caller gets no object it could dispose.
    EXPECT_FALSE(_assets->TryGetAsset<TestSkeleton>(image->Id(), wrong));
    EXPECT_EQ(image->Refs(), 1);
    std::shared_ptr<TestImage> right;
    // A successful lookup by key adds a reference, here from 1 to 2, which the caller has to give
    // back.
    EXPECT_TRUE(_assets->TryGetAsset<TestImage>("lookup", right));
    EXPECT_EQ(right, image);
    EXPECT_EQ(image->Refs(), 2);
    std::shared_ptr<Unregistered> unknown;
    try {
        _assets->TryGetAsset<Unregistered>("x", unknown);
        FAIL();
    } catch (const AssetNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Asset not found: type='Unregistered' id='x'");
    }
    // Thrown by the call itself and not through the returned task, and with another exception type
    // than the lookup above.
    EXPECT_THROW(_assets->LoadAssetAsync<Unregistered>("x"), base::KeyNotFoundException);
    EXPECT_EQ(_assets->GetAssetType(typeid(TestSkeleton)), AssetType::Skeleton);
    EXPECT_EQ(_assets->GetAssetType(typeid(Unregistered)), AssetType::Unknown);

    // Get returns the same object with one more reference, not a copy of the asset.
    auto copy = AssetExtensions::Get<TestImage>(image);
    EXPECT_EQ(image->Refs(), 3);
    EXPECT_EQ(copy, image);

    // The class's URL loader serves a load without a loader of the caller.
    auto clothing = _assets->LoadAssetAsync<TestClothing>("c/1");
    ASSERT_TRUE(RunUntil([&] { return clothing->IsCompleted(); }));
    EXPECT_EQ(clothing->Result()->Name(), "clothing c/1");
}

TEST_F(AssetManagerTest, MemorySummaryGroupsByTypeAndState) {
    Bind();
    EXPECT_EQ(_assets->DumpMemorySummary(), "");
    auto a = LoadNow<TestImage>("a", Make<TestImage>("a", 1024));
    auto b = LoadNow<TestImage>("b", Make<TestImage>("b", 1024));
    auto s = LoadNow<TestSkeleton>("s", Make<TestSkeleton>("s", 2048));
    s->Dispose();
    // Sizes are summed per pair of type and state: two loaded images of 1024 bytes give 2KB, and
    // the released skeleton of 2048 bytes appears under Cached.
    EXPECT_EQ(_assets->DumpMemorySummary(), "Image.Loaded: 2KB, Skeleton.Cached: 2KB");
}

TEST_F(AssetManagerTest, BuiltInAndAddedAssetsAreRegisteredAsLoaded) {
    auto builtIn = Make<TestSkeleton>("default-skeleton", 50);
    // Must be set before Bind, which registers the list. The null entry checks that gaps in the
    // list are skipped.
    _assets->SetBuiltIn({builtIn, nullptr});
    Bind();
    EXPECT_TRUE(builtIn->IsBuiltIn());
    EXPECT_TRUE(builtIn->afterLoad);
    EXPECT_EQ(builtIn->Id(), AssetManager::GetObjectId(AssetType::Skeleton, "default-skeleton"));
    EXPECT_EQ(StateOf(builtIn), CachedAssetState::Loaded);

    auto added = Make<TestImage>("made here", 10);
    EXPECT_EQ(_assets->AddAsset(added, std::string("local/1")), added);
    EXPECT_TRUE(added->afterLoad);
    EXPECT_EQ(added->Id(), AssetManager::GetObjectId(AssetType::Image, "local/1"));
    auto anonymous = Make<TestImage>("anonymous", 10);
    // Without a key the manager still has to assign an id, so that the asset can be registered.
    _assets->AddAsset(anonymous, std::nullopt);
    EXPECT_FALSE(anonymous->Id().IsEmpty());
    EXPECT_THROW(_assets->AddAsset(Make<Unregistered>("u", 1), std::nullopt), AssetNotFoundException);
}

TEST_F(AssetManagerTest, UnloadDisposesBuiltInAndCachedAssetsAndKeepsHeldOnes) {
    _assets->SetBuiltIn({Make<TestSkeleton>("built-in", 50)});
    Bind();
    auto cached = LoadNow<TestImage>("cached", Make<TestImage>("cached", 10));
    cached->Dispose();
    auto held = LoadNow<TestImage>("held", Make<TestImage>("held", 10));
    _assets->Unbind();
    // The held image is missing from the list because its caller still owns a reference; unbinding
    // must not dispose an object in use.
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"built-in", "cached"}));
    // With no manager bound, a reference given back disposes at once.
    held->Dispose();
    EXPECT_EQ(Disposed(), (std::vector<std::string>{"built-in", "cached", "held"}));
    // Dropping the manager here makes TearDown skip its own Unbind, which would be the second one.
    _assets.reset();
}

TEST_F(AssetManagerTest, BundleAddressesAndVersionZero) {
    Asset::SetCdnUrl("https://items.example/");
    EXPECT_EQ(Asset::BundleUrl("sk-7", 3), "https://items.example/sk-7/3/sk-7.android.bundle");
    // The cache file name comes from the version and a hash of the full download URL, so a new
    // version gets a new file and does not pick up the old one.
    const ObjectId id(3, HashBuilder::Hash("https://items.example/sk-7/3/sk-7.android.bundle"));
    EXPECT_EQ(Asset::BundleCachePath("sk-7", 3), "cache:///bundles/" + id.ToString() + ".android.bundle");
    auto task = Asset::LoadFromBundleAsync(AssetType::Skeleton, ".json", "sk-7", 0);
    // Version 0 fails within the call: the task is complete before any frame is stepped.
    ASSERT_TRUE(task->IsCompleted());
    EXPECT_EQ(base::ExceptionMessage(task->Error()), "failed to load asset 'sk-7' of type 'Skeleton'");
}

}  // namespace
}  // namespace ql
