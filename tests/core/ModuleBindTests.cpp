/*
 * Binds real module objects and checks what a bind leaves behind at each stage: the instance is
 * set, the module is registered, its fields are injected, and then the load step runs. Store
 * serves an interface, Shop consumes it and notes what its load step could see, and SecondStore
 * claims the same interface to force a collision. The registry and the per-class instances are
 * static state shared between tests, so the fixture unbinds its modules and resets the injector
 * around each test. The order in which a test binds the modules matters, because injection looks
 * only at what is registered at that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Debug.h"
#include "engine/ScriptableObject.h"

namespace ql::bindtest {

class IStore {
public:
    virtual ~IStore() = default;
};

class Store final : public Module<Store>, public IModule, public IStore {
public:
    using Interfaces = ModuleInterfaces<IStore>;
    // Counts unload steps, so a test can tell a repeated Unbind that did nothing from one that
    // unloaded again.
    int unloads = 0;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override { ++unloads; }
};

// Records what it sees in its own load step.
class Shop final : public Module<Shop>, public IModule {
public:
    // The table is a function-local static, built on the first call and shared by all Shop
    // objects. It has to be a member of Shop, since &Shop::_store names a private field.
    static const InjectableFields<Shop>& InjectFields() {
        static const InjectableFields<Shop> fields(InjectBase<Module<Shop>>{},
                                                   {InjectField(&Shop::_store, "_store")});
        return fields;
    }

    bool sawStoreInLoad = false;
    bool wasLoadedInLoad = false;
    bool wasFoundInLoad = false;
    bool throwInLoad = false;

private:
    // Being a coroutine, this turns the throw below into a faulted task that the test can inspect.
    // The flags are written before the throw, so they hold even for a failing load.
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override {
        sawStoreInLoad = _store != nullptr;
        wasLoadedInLoad = Shop::IsLoaded();
        std::shared_ptr<Shop> self;
        // Asks the registry, whereas IsLoaded above asks the class itself; the two are set by
        // different steps of the bind.
        wasFoundInLoad = Module<>::TryGet(self);
        if (throwInLoad)
            throw std::runtime_error("shop failed");
        co_return;
    }
    void Unload() override {}

    IStore* _store = nullptr;
};

// Serves IStore too, so its registration collides with Store's.
class SecondStore final : public Module<SecondStore>, public IModule, public IStore {
public:
    using Interfaces = ModuleInterfaces<IStore>;
    // Stays false when the bind fails before reaching the load step.
    bool loaded = false;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override {
        loaded = true;
        return base::Task<>::CompletedTask();
    }
    void Unload() override {}
};

class ModuleBindTests : public ::testing::Test {
protected:
    void SetUp() override { ModuleInjector::ResetForTests(); }
    void TearDown() override {
        // Runs for all three modules, including those a test never bound, which works because
        // unbinding an unbound module does nothing. Without it the static instance would still
        // point at this test's object when the next test binds a new one.
        for (Module<>* module : std::vector<Module<>*>{store.get(), shop.get(), second.get()})
            module->Unbind();
        ModuleInjector::ResetForTests();
    }

    std::shared_ptr<Store> store = engine::ScriptableObject::CreateInstance<Store>();
    std::shared_ptr<Shop> shop = engine::ScriptableObject::CreateInstance<Shop>();
    std::shared_ptr<SecondStore> second = engine::ScriptableObject::CreateInstance<SecondStore>();
    engine::LogRecorder log;
};

TEST_F(ModuleBindTests, LoadStepSeesInjectedFieldsEarlierModulesAndItsOwnInstance) {
    ASSERT_TRUE(store->BindAsync(nullptr).IsCompletedSuccessfully());
    ASSERT_TRUE(shop->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_TRUE(shop->sawStoreInLoad);
    EXPECT_TRUE(shop->wasLoadedInLoad);
    EXPECT_TRUE(shop->wasFoundInLoad) << "registration happens before the load step";
    EXPECT_EQ(Store::Instance(), store);
    EXPECT_EQ(Module<>::Get<Shop>(), shop);
}

TEST_F(ModuleBindTests, ModuleBoundLaterIsNotInjected) {
    // The field is looked up during this bind, so the Store bound on the next line comes too late
    // to fill it. The miss is logged as an error and does not fail the bind.
    ASSERT_TRUE(shop->BindAsync(nullptr).IsCompletedSuccessfully());
    ASSERT_TRUE(store->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_FALSE(shop->sawStoreInLoad);
    EXPECT_TRUE(
        log.Contains(engine::LogType::Error,
                     "No module of type 'ql::bindtest::IStore' found to inject into field 'Shop._store'"));
}

TEST_F(ModuleBindTests, FailedLoadStepLeavesTheModuleBoundAndRegistered) {
    shop->throwInLoad = true;
    base::Task<> bind = shop->BindAsync(nullptr);
    ASSERT_TRUE(bind.IsFaulted());
    // Result rethrows what the load step threw, with its own type.
    EXPECT_THROW(bind.Result(), std::runtime_error);
    EXPECT_TRUE(Shop::IsLoaded());
    EXPECT_EQ(Module<>::Get<Shop>(), shop);
}

TEST_F(ModuleBindTests, DuplicateRegistrationFailsTheBindBeforeTheLoadStep) {
    ASSERT_TRUE(store->BindAsync(nullptr).IsCompletedSuccessfully());
    base::Task<> bind = second->BindAsync(nullptr);
    ASSERT_TRUE(bind.IsFaulted());
    EXPECT_THROW(bind.Result(), base::ArgumentException);
    EXPECT_FALSE(second->loaded);
    EXPECT_EQ(SecondStore::Instance(), second) << "the instance stays set after a failed bind";

    // Unbinding the loser must not remove the IStore entry that belongs to store. This is the
    // first IStore lookup in the test, so the answer cannot come from an earlier cached hit.
    second->Unbind();
    EXPECT_EQ(Module<>::Get<IStore>().get(), static_cast<IStore*>(store.get()));
}

TEST_F(ModuleBindTests, UnbindUnregistersUnloadsAndClearsTheInstance) {
    ASSERT_TRUE(store->BindAsync(nullptr).IsCompletedSuccessfully());
    store->Unbind();
    EXPECT_EQ(store->unloads, 1);
    EXPECT_EQ(Store::Instance(), nullptr);
    EXPECT_FALSE(Store::IsLoaded());
    std::shared_ptr<IStore> found;
    // Misses only because IStore was not looked up while store was bound; a successful lookup is
    // cached and would survive the Unbind.
    EXPECT_FALSE(Module<>::TryGet(found));

    store->Unbind();
    EXPECT_EQ(store->unloads, 1) << "unbinding an unbound module does nothing";
}

TEST_F(ModuleBindTests, NameAndCategory) {
    store->SetName("Store Manager");
    EXPECT_EQ(store->ToString(), "Store Manager");
    // Neither Store nor this test sets a category, so the value is supplied by a base class.
    EXPECT_EQ(store->Category(), "Managers");
}

}  // namespace ql::bindtest
