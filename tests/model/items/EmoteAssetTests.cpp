// Emote animations load through the asset manager from the bundle of their
// descriptor's asset version on the loopback content host.

#include <gtest/gtest.h>

#include <string>

#include "base/Task.h"
#include "core/async/Async.h"
#include "core/content/Asset.h"
#include "core/content/AssetLoadException.h"
#include "core/content/AssetManager.h"
#include "core/content/AssetNotFoundException.h"
#include "core/content/DownloadManager.h"
#include "engine/ScriptableObject.h"
#include "model/items/DescriptorManager.h"
#include "model/items/EmoteAsset.h"
#include "model/items/EmoteDescriptor.h"
#include "tests/model/items/DescriptorFixtures.h"
#include "tests/support/ContentHost.h"

namespace ql {
namespace {

// Loads emotes through a download manager and an asset manager that talk to local HTTP hosts, and
// checks how a load fails and which requests it sent. SetUp points the download manager at the
// hosts and binds both; a test then starts a load, and FailureOf waits for it and turns its error
// into text. The recorded requests tell a failure before the download from one after it.
class EmoteAssetTest : public test::DescriptorTest {
protected:
    void SetUp() override {
        DescriptorTest::SetUp();
        ASSERT_TRUE(BindModules());
        EmoteAsset::Register();
        _downloads = engine::ScriptableObject::CreateInstance<DownloadManager>();
        _downloads->SetContentDeliveryUrlPrefix(_cdn.Origin());
        _downloads->SetStorageUrlPrefix(_storage.Origin());
        _downloads->SetHttpTimeout(std::chrono::milliseconds(2000));
        _assets = engine::ScriptableObject::CreateInstance<AssetManager>();
        bool done = false;
        Async::Run([this, &done](AsyncContext::Ptr ctx) -> base::Task<> {
            // The asset manager is bound second and, in TearDown, unbound first, so the download
            // manager stays bound for the whole time the asset manager is.
            co_await _downloads->BindAsync(ctx);
            co_await _assets->BindAsync(ctx);
            done = true;
        });
        // The flag is a local that the coroutine writes to, so SetUp waits for it here before
        // returning.
        ASSERT_TRUE(RunUntil([&] { return done; }));
        Asset::SetCdnUrl(_cdn.Origin() + "/cdn/");
    }

    void TearDown() override {
        _assets->Unbind();
        _downloads->Unbind();
        DescriptorTest::TearDown();
    }

    // The load's failure, rethrown as E; null when it failed otherwise.
    template <class E>
    std::string FailureOf(const std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>>& task) {
        EXPECT_TRUE(RunUntil([&] { return task->IsCompleted(); }));
        try {
            // A task that completed without an error falls through to the text 'no failure', which
            // matches no expected message.
            if (task->Error())
                std::rethrow_exception(task->Error());
        } catch (const E& e) {
            return e.what();
        } catch (const std::exception& e) {
            // Another exception type comes back behind 'other: ', so the comparison fails and
            // still shows what was thrown. The handler for E has to stand first, as this one would
            // also take an E derived from std::exception.
            return std::string("other: ") + e.what();
        }
        return "no failure";
    }

    test::ContentHost _cdn;
    test::ContentHost _storage;
    std::shared_ptr<DownloadManager> _downloads;
    std::shared_ptr<AssetManager> _assets;
};

TEST_F(EmoteAssetTest, AnEmoteWithoutADescriptorIsNotFound) {
    EXPECT_EQ(FailureOf<AssetNotFoundException>(EmoteAsset::LoadAsync(std::string("nowhere"))),
              "Asset not found: type='Emote' id='nowhere'");
    EXPECT_TRUE(_cdn.Requests().empty());
}

TEST_F(EmoteAssetTest, AnEmoteWithoutAUsableVersionFailsToLoadWithoutARequest) {
    _manager->Prepopulate({std::make_shared<const EmoteDescriptor>("still", false)});
    const auto task = EmoteAsset::LoadAsync(std::string("still"));
    EXPECT_EQ(FailureOf<AssetLoadException>(task), "failed to load asset 'still' of type 'Emote'");
    try {
        std::rethrow_exception(task->Error());
    } catch (const base::Exception& e) {
        // The emote was made from an id alone and has no asset version, so no lower step failed
        // and there is no cause to carry.
        EXPECT_FALSE(e.InnerException());
    }
    EXPECT_TRUE(_cdn.Requests().empty());
}

TEST_F(EmoteAssetTest, TheBundleOfTheDescriptorsVersionIsRequested) {
    // The path is the CDN prefix from SetUp, then the id, version 4, and the id again with the
    // platform's bundle suffix.
    _cdn.Route("/cdn/wave/4/wave.android.bundle", test::ContentHost::Response{200, "bundle bytes"});
    std::shared_ptr<EmoteAsset> held;
    EXPECT_FALSE(EmoteAsset::TryGet("wave", held));

    const auto task = EmoteAsset::LoadAsync(std::string("wave"));
    // The engine stand-in opens no bundles: the download is what shows.
    EXPECT_EQ(FailureOf<AssetLoadException>(task), "failed to load asset 'wave' of type 'Emote'");
    try {
        std::rethrow_exception(task->Error());
    } catch (const base::Exception& e) {
        // Checked first, because rethrowing a null exception_ptr is undefined.
        ASSERT_TRUE(e.InnerException());
        try {
            std::rethrow_exception(e.InnerException());
        } catch (const std::exception& inner) {
            EXPECT_STREQ(inner.what(), "Failed to load asset bundle");
        }
    }
    const auto requests = _cdn.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/cdn/wave/4/wave.android.bundle");
}

}  // namespace
}  // namespace ql
