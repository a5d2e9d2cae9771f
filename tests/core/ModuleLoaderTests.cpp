/*
 * Drives ModuleLoader through loading, unloading and reloading, and checks the order in which
 * modules bind and unbind. Numbered modules append to one shared event list from their load and
 * unload steps, and the tests compare that list with the expected sequence. Loaders can nest: a
 * loader binds the modules of its sub-loaders first, then its own, one at a time, and unbinds in
 * reverse. Tests that need suspension or cancellation load inside an async context, while the
 * others pass a null context and rely on load steps that finish at once. The fixture keeps the
 * loaders it creates, so teardown can unload them before the registry is reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Task.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "core/modules/ModuleLoader.h"
#include "engine/Debug.h"
#include "engine/ScriptableObject.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql::loadertest {

using base::Task;
using Ctx = AsyncContext::Ptr;
using Events = std::vector<std::string>;

// A single list shared by all Numbered<N> classes, which is what makes the order between different
// modules visible. It outlives a test, so SetUp clears it, and tests clear it again to look at one
// phase alone.
Events& Recorded() {
    static Events events;
    return events;
}

// Module classes are single instances, so each numbered module is a class
// of its own. Its load step runs `onLoad` when set; its unload step throws
// when asked to.
template <int N>
class Numbered final : public Module<Numbered<N>>, public IModule {
public:
    // Empty by default, in which case the load step completes without suspending.
    std::function<Task<>(Ctx)> onLoad;
    bool throwOnUnload = false;

private:
    Task<> LoadAsync(Ctx ctx) override {
        // Recorded before onLoad runs, so the event is there even if the load step then fails or
        // suspends.
        Recorded().push_back("bind " + this->Name());
        if (onLoad)
            co_await onLoad(ctx);
    }
    void Unload() override {
        // Recorded before the throw, so a failing unload still shows its place in the order.
        Recorded().push_back("unbind " + this->Name());
        if (throwOnUnload)
            throw std::runtime_error("unload of " + this->Name() + " failed");
    }
};

// Use a different N for each module in a test, because modules of the same N would share one
// static instance. The name is set here, before any bind, since the recorded events are built from
// it.
template <int N>
std::shared_ptr<Numbered<N>> Make(const std::string& name) {
    auto module = engine::ScriptableObject::CreateInstance<Numbered<N>>();
    module->SetName(name);
    return module;
}

class ModuleLoaderTests : public test::AsyncTest {
protected:
    void SetUp() override {
        AsyncTest::SetUp();
        ModuleInjector::ResetForTests();
        Recorded().clear();
        ModuleLoader::AddUnloading(unloading);
    }
    void TearDown() override {
        // Removed before the cleanup below, so those unloads no longer reach the handler. It also
        // captures this fixture, which must not stay subscribed after the test ends.
        ModuleLoader::RemoveUnloading(unloading);
        // Safe to run over loaders a test never loaded or has already unloaded, because unloading
        // does nothing unless the loader is loaded.
        for (const auto& loader : loaders)
            loader->UnloadModules();
        loaders.clear();
        ModuleInjector::ResetForTests();
        AsyncTest::TearDown();
    }

    std::shared_ptr<ModuleLoader> Loader(ModuleLoader::LoaderList subLoaders,
                                         ModuleLoader::ModuleList modules) {
        auto loader = ModuleLoader::CreateInstance(std::move(subLoaders), std::move(modules));
        // Keeps sub-loaders and roots alike, so a test need not unload what it creates.
        loaders.push_back(loader);
        return loader;
    }

    // Loads inside a main-thread context, as the application does.
    Ctx LoadInContext(std::shared_ptr<ModuleLoader> loader, bool* cancelledOut = nullptr) {
        auto ctx = Async::Run([loader, cancelledOut](Ctx ctx) -> Task<> {
            try {
                co_await loader->LoadModulesAsync(ctx);
            } catch (const AsyncCancelException&) {
                // Notes the cancellation and passes it on. Without the rethrow the context would
                // see a normal end, and the tests could not check that the loader lets the
                // exception through.
                if (cancelledOut)
                    *cancelledOut = true;
                throw;
            }
        });
        // Runs the main loop until the context completes, so the loader and the caller's
        // cancelledOut are no longer in use on return. EXPECT is used because ASSERT cannot return
        // from a function with a result.
        EXPECT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
        return ctx;
    }

    // Holds raw pointers for identity checks only and owns nothing.
    std::vector<ModuleLoader*> unloadingRaised;
    ModuleLoader::UnloadingHandler unloading{
        [this](ModuleLoader& loader) { unloadingRaised.push_back(&loader); }};
    std::vector<std::shared_ptr<ModuleLoader>> loaders;
    engine::LogRecorder log;
};

TEST_F(ModuleLoaderTests, SubLoadersBindFirstAndEverythingUnbindsInReverse) {
    auto a = Loader({}, {Make<1>("a1"), Make<2>("a2")});
    auto b = Loader({}, {Make<3>("b1")});
    auto root = Loader({a, b}, {Make<4>("m1"), Make<5>("m2")});

    std::vector<std::string> names;
    // The flattened list is already in load order: a's two modules, b's one, then the root's own
    // two.
    for (const auto& module : root->GetAllModules())
        names.push_back(module->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"a1", "a2", "b1", "m1", "m2"}));

    LoadInContext(root);
    EXPECT_TRUE(root->IsLoaded());
    EXPECT_EQ(Recorded(), (Events{"bind a1", "bind a2", "bind b1", "bind m1", "bind m2"}));

    Recorded().clear();
    root->UnloadModules();
    EXPECT_FALSE(root->IsLoaded());
    // One notification for the loader that was asked to unload, although the modules of a and b
    // are unbound too.
    EXPECT_EQ(unloadingRaised, (std::vector<ModuleLoader*>{root.get()}));
    EXPECT_EQ(Recorded(), (Events{"unbind m2", "unbind m1", "unbind b1", "unbind a2", "unbind a1"}));
    EXPECT_FALSE(Numbered<1>::IsLoaded());
}

TEST_F(ModuleLoaderTests, EachBindIsAwaitedBeforeTheNextStarts) {
    auto first = Make<1>("first");
    first->onLoad = [](Ctx ctx) -> Task<> {
        // Suspends the load step in the middle. A loader that did not wait would record "bind
        // second" before "first ready".
        co_await ctx->Yield();
        Recorded().push_back("first ready");
    };
    auto root = Loader({}, {first, Make<2>("second")});
    LoadInContext(root);
    EXPECT_EQ(Recorded(), (Events{"bind first", "first ready", "bind second"}));
}

TEST_F(ModuleLoaderTests, FailedLoadStepIsLoggedAndTheNextModuleStillBinds) {
    auto broken = Make<1>("broken");
    broken->onLoad = [](Ctx) -> Task<> {
        throw std::runtime_error("broken load");
        // Never reached, but it makes the lambda a coroutine, so the exception is stored in the
        // returned task instead of leaving the call directly.
        co_return;
    };
    auto root = Loader({}, {broken, Make<2>("next")});
    LoadInContext(root);

    EXPECT_TRUE(root->IsLoaded());
    EXPECT_EQ(Recorded(), (Events{"bind broken", "bind next"}));
    auto exceptions = log.Messages(engine::LogType::Exception);
    // Asserts the size first, because the next line indexes the first entry.
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("broken load"), std::string::npos);

    // The failed module is bound as far as it got, and unbound like the others.
    EXPECT_TRUE(Numbered<1>::IsLoaded());
    Recorded().clear();
    root->UnloadModules();
    EXPECT_EQ(Recorded(), (Events{"unbind next", "unbind broken"}));
}

TEST_F(ModuleLoaderTests, LoadingALoadedLoaderBindsNothing) {
    auto root = Loader({}, {Make<1>("only")});
    // The null context and a load step that does not suspend let the load finish inside the call,
    // so IsLoaded can be checked on the next line.
    root->LoadModulesAsync(nullptr);
    ASSERT_TRUE(root->IsLoaded());
    Recorded().clear();
    Task<> again = root->LoadModulesAsync(nullptr);
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(log.Messages(engine::LogType::Exception).empty())
        << "loading outside a context has no cancellation to check";
}

TEST_F(ModuleLoaderTests, UnloadingALoaderThatNeverLoadedDoesNothing) {
    auto module = Make<1>("idle");
    auto root = Loader({}, {module});
    // Binds the module directly, leaving the loader with nothing that it bound itself.
    ASSERT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
    Recorded().clear();
    root->UnloadModules();
    EXPECT_TRUE(unloadingRaised.empty());
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(Numbered<1>::IsLoaded()) << "only modules the loader bound are unbound";
    // Has to be done by hand, since teardown goes through the loader, which would leave this
    // module bound and its static instance set.
    module->Unbind();
}

TEST_F(ModuleLoaderTests, LookupKeepsReturningTheModuleAfterUnload) {
    auto module = Make<1>("kept");
    auto root = Loader({}, {module});
    root->LoadModulesAsync(nullptr);
    // This lookup matters beyond its own check: it fills the cache that answers the same lookup
    // after the unload. The class's Instance is not cached that way and becomes null.
    EXPECT_EQ(Module<>::Get<Numbered<1>>(), module);
    root->UnloadModules();
    EXPECT_EQ(Module<>::Get<Numbered<1>>(), module);
    EXPECT_EQ(Numbered<1>::Instance(), nullptr);
}

TEST_F(ModuleLoaderTests, AbsentAndDestroyedEntriesAreSkipped) {
    auto destroyed = Make<2>("destroyed");
    // The shared pointer stays non-null after this, so the entry tests the destroyed state
    // separately from the null entry beside it.
    engine::Object::DestroyImmediate(destroyed);
    auto kept = Make<3>("kept");
    auto root = Loader({nullptr}, {nullptr, destroyed, kept});

    ASSERT_EQ(root->GetAllModules().size(), 1u);
    std::shared_ptr<Numbered<3>> found;
    // The search skips the null and destroyed entries ahead of this module instead of stopping at
    // them.
    EXPECT_TRUE(root->TryGetModule(found));
    EXPECT_EQ(found, kept);
    std::shared_ptr<Numbered<2>> missing;
    EXPECT_FALSE(root->TryGetModule(missing));
    EXPECT_EQ(missing, nullptr);

    root->LoadModulesAsync(nullptr);
    EXPECT_EQ(Recorded(), (Events{"bind kept"}));
}

TEST_F(ModuleLoaderTests, TryGetModuleFindsTheFirstInLoadOrderBySubLoader) {
    auto inSub = Make<1>("in sub");
    auto sub = Loader({}, {inSub});
    auto root = Loader({sub}, {Make<2>("own")});
    // Both modules implement IModule, so either would match, and the result shows which is
    // searched first: the sub-loader's module, ahead of the root's own.
    std::shared_ptr<IModule> first;
    ASSERT_TRUE(root->TryGetModule(first));
    EXPECT_EQ(first.get(), static_cast<IModule*>(inSub.get()));
}

TEST_F(ModuleLoaderTests, CancellingTheContextStopsAfterTheCurrentModule) {
    auto first = Make<1>("first");
    first->onLoad = [](Ctx ctx) -> Task<> {
        // Cancels during the first load step, which then ends normally. The loader notices before
        // starting the second module, so "bind second" is not recorded.
        ctx->Cancel();
        co_return;
    };
    auto root = Loader({}, {first, Make<2>("second")});
    bool cancelled = false;
    auto ctx = LoadInContext(root, &cancelled);

    EXPECT_TRUE(cancelled) << "the loader lets the cancellation through";
    EXPECT_TRUE(ctx->IsCancelled());
    EXPECT_TRUE(root->IsLoaded()) << "set in every case";
    EXPECT_EQ(Recorded(), (Events{"bind first"}));
    // Cancellation is passed on to the caller and, unlike a failed load step, is not logged as an
    // exception.
    EXPECT_TRUE(log.Messages(engine::LogType::Exception).empty());

    Recorded().clear();
    // The interrupted load still marked the loader as loaded, and this unload depends on that.
    // Only the module that was bound is unbound.
    root->UnloadModules();
    EXPECT_EQ(Recorded(), (Events{"unbind first"}));
}

TEST_F(ModuleLoaderTests, FailingUnbindIsLoggedAndTheOthersStillUnbind) {
    auto failing = Make<2>("failing");
    failing->throwOnUnload = true;
    // The failing module is placed last because unbinding runs in reverse: it throws first, and
    // "unbind first" afterwards proves that the loop carried on.
    auto root = Loader({}, {Make<1>("first"), failing});
    root->LoadModulesAsync(nullptr);
    Recorded().clear();
    root->UnloadModules();
    EXPECT_EQ(Recorded(), (Events{"unbind failing", "unbind first"}));
    EXPECT_FALSE(root->IsLoaded());
    auto exceptions = log.Messages(engine::LogType::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("unload of failing failed"), std::string::npos);
    failing->throwOnUnload = false;
}

TEST_F(ModuleLoaderTests, ARestartBindsTheSameModulesAgain) {
    auto module = Make<1>("again");
    auto root = Loader({}, {module});
    root->LoadModulesAsync(nullptr);
    root->UnloadModules();
    // Unloading keeps the module objects in the loader, so the second load binds the same object
    // and makes it the class instance again.
    root->LoadModulesAsync(nullptr);
    EXPECT_EQ(Recorded(), (Events{"bind again", "unbind again", "bind again"}));
    EXPECT_EQ(Numbered<1>::Instance(), module);

    // Clears the loaded flag even though UnloadModules was not called.
    root->OnEnable();
    EXPECT_FALSE(root->IsLoaded());
}

}  // namespace ql::loadertest
