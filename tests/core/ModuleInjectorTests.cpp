/*
 * Exercises the registry and field injection directly, calling RegisterModule and Inject without
 * binding, so no load step takes part. Modules go in under their declared interfaces, or under
 * their own class if they declare none, and come out through Module<>::Get and TryGet. The view
 * classes form an inheritance chain with private, public, optional and unserved fields, which
 * Inject walks from the derived class towards its bases. A successful lookup is cached per
 * requested type and a miss is not, so whether a type was looked up earlier in a test decides what
 * a later lookup proves. The fixture resets this static state before and after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Debug.h"

namespace ql::moduletest {

class IFileManager {
public:
    virtual ~IFileManager() = default;
    virtual std::string Root() const = 0;
};

class IDownloadManager {
public:
    virtual ~IDownloadManager() = default;
    virtual int Slots() const = 0;
};

// Acts as the interface whose lookup fails, except in the test that registers OtherFileManager,
// which serves it.
class IMissing {
public:
    virtual ~IMissing() = default;
};

// Serves two interfaces; the second one sits at a non-zero offset inside
// the object, so a registry that does not adjust pointers hands out a wrong
// address.
class FileManager final : public Module<FileManager>,
                          public IModule,
                          public IFileManager,
                          public IDownloadManager {
public:
    using Interfaces = ModuleInterfaces<IFileManager, IDownloadManager>;
    // Differs from the string OtherFileManager returns, so a test can tell from the result which
    // of the two modules a lookup reached.
    std::string Root() const override { return "cache:///"; }
    int Slots() const override { return 6; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

// Serves no declared interface, so it is registered under its own class.
class PlainModule final : public Module<PlainModule>, public IModule {
private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

// A second module serving IFileManager.
class OtherFileManager final : public Module<OtherFileManager>,
                               public IModule,
                               public IMissing,
                               public IFileManager {
public:
    using Interfaces = ModuleInterfaces<IMissing, IFileManager>;
    std::string Root() const override { return "other"; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

class ViewBase {
public:
    virtual ~ViewBase() = default;
    // Each class lists its own private fields, because only ViewBase may form a pointer to its
    // private _files. A derived class reaches this table through InjectBase instead of repeating
    // the entry.
    static const InjectableFields<ViewBase>& InjectFields() {
        static const InjectableFields<ViewBase> fields{InjectField(&ViewBase::_files, "_files")};
        return fields;
    }
    IFileManager* BaseFiles() const { return _files; }

private:
    IFileManager* _files = nullptr;
};

class Padding {
public:
    virtual ~Padding() = default;
    // Gives Padding real size, so the ViewBase part of a MiddleView starts well after the start of
    // the object.
    long pad[3] = {};
};

// Has no fields of its own: the walk passes through it to ViewBase, which
// sits behind Padding, so reaching it needs a pointer adjustment.
class MiddleView : public Padding, public ViewBase {};

// Supplies a recognisable non-null address to place in the optional field before injection.
class Sentinel final : public IMissing {};

// Puts the different outcomes of injection side by side: a field that can be filled, one whose
// module is missing, one that may be missing, and a public one. The inherited _files adds the case
// of a private field in a base class.
class ConcreteView : public MiddleView {
public:
    static const InjectableFields<ConcreteView>& InjectFields() {
        // PublicFiles is listed on purpose with FieldAccess::Public. If it were left out, the test
        // could not show that the access value is what keeps it from being filled. AllowNull on
        // _optional makes a missing module acceptable: the field keeps its value and no error is
        // logged.
        static const InjectableFields<ConcreteView> fields(
            InjectBase<MiddleView>{},
            {InjectField(&ConcreteView::_downloads, "_downloads"),
             InjectField(&ConcreteView::_missing, "_missing"),
             InjectField(&ConcreteView::_optional, "_optional", {.AllowNull = true}),
             InjectField(&ConcreteView::PublicFiles, "PublicFiles", {}, FieldAccess::Public)});
        return fields;
    }

    IFileManager* PublicFiles = nullptr;

    IDownloadManager* Downloads() const { return _downloads; }
    IMissing* Missing() const { return _missing; }
    IMissing* Optional() const { return _optional; }
    void SetOptional(IMissing* value) { _optional = value; }

private:
    IDownloadManager* _downloads = nullptr;
    IMissing* _missing = nullptr;
    IMissing* _optional = nullptr;
};

class ModuleInjectorTests : public ::testing::Test {
protected:
    void SetUp() override { ModuleInjector::ResetForTests(); }
    void TearDown() override { ModuleInjector::ResetForTests(); }

    engine::LogRecorder log;
};

TEST_F(ModuleInjectorTests, RegistersUnderDeclaredInterfacesWithAdjustedPointers) {
    auto files = std::make_shared<FileManager>();
    ModuleInjector::RegisterModule(files);

    auto asFiles = Module<>::Get<IFileManager>();
    auto asDownloads = Module<>::Get<IDownloadManager>();
    // The casts give the address of each interface part inside the same object, and the two
    // differ. Comparing with them catches a registry that returns one address for both types, and
    // the virtual calls below would go wrong for the same reason.
    EXPECT_EQ(asFiles.get(), static_cast<IFileManager*>(files.get()));
    EXPECT_EQ(asDownloads.get(), static_cast<IDownloadManager*>(files.get()));
    EXPECT_EQ(asFiles->Root(), "cache:///");
    EXPECT_EQ(asDownloads->Slots(), 6);

    std::shared_ptr<FileManager> byClass;
    EXPECT_FALSE(Module<>::TryGet(byClass)) << "a module with interfaces is not registered under its class";
    EXPECT_EQ(byClass, nullptr);
}

TEST_F(ModuleInjectorTests, ModuleWithoutInterfacesIsFoundByItsOwnClass) {
    auto plain = std::make_shared<PlainModule>();
    ModuleInjector::RegisterModule(plain);
    EXPECT_EQ(Module<>::Get<PlainModule>(), plain);
}

TEST_F(ModuleInjectorTests, MissingModuleThrowsWithTheTypesFullName) {
    try {
        // Get throws on a miss, so FAIL is reached only if the lookup wrongly succeeds.
        Module<>::Get<IMissing>();
        FAIL() << "expected InvalidOperationException";
    } catch (const base::InvalidOperationException& e) {
        // The handler would also accept a derived exception; comparing dynamic types insists on
        // exactly this class.
        EXPECT_EQ(typeid(e), typeid(base::InvalidOperationException));
        EXPECT_STREQ(e.what(), "Module of type 'ql::moduletest::IMissing' was not found");
    }
    // TryGet reports the same miss through its return value instead of throwing.
    std::shared_ptr<IMissing> found;
    EXPECT_FALSE(Module<>::TryGet(found));
}

TEST_F(ModuleInjectorTests, MissIsNotRememberedButAHitIsKeptAfterUnregistering) {
    std::shared_ptr<IFileManager> found;
    // This lookup has to come before the registration. If the miss were remembered, the TryGet
    // after RegisterModule would fail as well.
    ASSERT_FALSE(Module<>::TryGet(found));

    auto files = std::make_shared<FileManager>();
    ModuleInjector::RegisterModule(files);
    ASSERT_TRUE(Module<>::TryGet(found));
    EXPECT_EQ(found.get(), static_cast<IFileManager*>(files.get()));

    ModuleInjector::UnregisterModule(files);
    // The registry entry is gone by now, so this answer comes from the cache filled by the
    // successful TryGet above.
    EXPECT_EQ(Module<>::Get<IFileManager>().get(), static_cast<IFileManager*>(files.get()));
    // Only the cache of the type that was looked up keeps the module.
    std::shared_ptr<IDownloadManager> downloads;
    EXPECT_FALSE(Module<>::TryGet(downloads));
}

TEST_F(ModuleInjectorTests, DuplicateTypeThrowsAndKeepsTheFirstOwnersRegistration) {
    auto files = std::make_shared<FileManager>();
    auto other = std::make_shared<OtherFileManager>();
    ModuleInjector::RegisterModule(files);
    // OtherFileManager lists IMissing first and IFileManager second. IMissing is free and is
    // registered, then IFileManager collides with files and the call throws, leaving the module
    // half registered.
    EXPECT_THROW(ModuleInjector::RegisterModule(other), base::ArgumentException);

    // The types before the duplicate stay registered.
    EXPECT_EQ(Module<>::Get<IMissing>().get(), static_cast<IMissing*>(other.get()));

    // Unregistering the failed module leaves the first one's registration
    // (IFileManager was never looked up, so this reads the registry).
    ModuleInjector::UnregisterModule(other);
    // The returned string proves the owner is files: OtherFileManager would answer "other".
    // Unregistering therefore has to remove only entries that belong to the given module.
    EXPECT_EQ(Module<>::Get<IFileManager>()->Root(), "cache:///");
}

TEST_F(ModuleInjectorTests, InjectWalksBaseClassesAndSkipsPublicFields) {
    auto files = std::make_shared<FileManager>();
    ModuleInjector::RegisterModule(files);

    ConcreteView view;
    Sentinel previous;
    // Starting from a non-null value separates "left alone" from "set to null", which would look
    // the same on a field that began empty.
    view.SetOptional(&previous);
    ModuleInjector::Inject(&view);

    EXPECT_EQ(view.Downloads(), static_cast<IDownloadManager*>(files.get()));
    // Passes only if the walk got through MiddleView, which has no table of its own, and wrote to
    // the ViewBase part at its shifted address.
    EXPECT_EQ(view.BaseFiles(), static_cast<IFileManager*>(files.get()));
    EXPECT_EQ(view.PublicFiles, nullptr) << "public fields are never injected";
    EXPECT_EQ(view.Missing(), nullptr);
    EXPECT_EQ(view.Optional(), &previous) << "a missing module that may be absent leaves the field as it was";

    // Compares the whole list, so it also shows that the missing optional module was not reported,
    // although it has the same type as the one that was.
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"No module of type 'ql::moduletest::IMissing' found to inject into "
                                        "field 'ConcreteView._missing'"}));
}

TEST_F(ModuleInjectorTests, InjectStopsBeforeTheStopType) {
    auto files = std::make_shared<FileManager>();
    ModuleInjector::RegisterModule(files);

    ConcreteView view;
    // The stop type itself is excluded. ConcreteView's own fields are filled, then the walk ends
    // at MiddleView and never reaches _files in ViewBase.
    ModuleInjector::Inject(&view, &typeid(MiddleView));
    EXPECT_EQ(view.Downloads(), static_cast<IDownloadManager*>(files.get()));
    EXPECT_EQ(view.BaseFiles(), nullptr);

    ConcreteView stopped;
    // Stopping at the object's own class leaves nothing to walk, so even a field whose module is
    // registered stays null.
    ModuleInjector::Inject(&stopped, &typeid(ConcreteView));
    EXPECT_EQ(stopped.Downloads(), nullptr);

    // A null target is accepted; the test passes as long as the call returns without crashing or
    // throwing.
    ConcreteView* none = nullptr;
    ModuleInjector::Inject(none);
}

TEST_F(ModuleInjectorTests, ErrorNamesTheBaseClassWhoseFieldIsMissing) {
    // Nothing is registered, so the derived and the base field both miss. The message names the
    // class that declares the field, which for _files is ViewBase and not the ConcreteView that
    // was passed in.
    ConcreteView view;
    ModuleInjector::Inject(&view);
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "No module of type 'ql::moduletest::IFileManager' found to inject into field "
                             "'ViewBase._files'"));
    EXPECT_TRUE(
        log.Contains(engine::LogType::Error,
                     "No module of type 'ql::moduletest::IDownloadManager' found to inject into field "
                     "'ConcreteView._downloads'"));
}

// Lookups from worker threads race the first fill of the cache and the main
// thread's registration changes; every hit must be the registered module.
TEST_F(ModuleInjectorTests, ConcurrentLookupsWhileRegistrationsChange) {
    auto files = std::make_shared<FileManager>();
    ModuleInjector::RegisterModule(files);
    // Holds the workers until all six exist, so their first lookups, the ones that fill the cache,
    // happen close together.
    std::atomic<bool> start{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) {
                // FileManager stays registered for the whole test, so this lookup may not miss. A
                // miss would throw out of the thread function and terminate the process.
                if (Module<>::Get<IFileManager>().get() != static_cast<IFileManager*>(files.get()))
                    ++wrong;
                std::shared_ptr<PlainModule> plain;
                // PlainModule comes and goes, so true and false are both valid results here. Only
                // a reported hit with an empty pointer is wrong.
                if (Module<>::TryGet(plain) && !plain)
                    ++wrong;
            }
        });
    }
    start = true;
    for (int i = 0; i < 500; ++i) {
        auto plain = std::make_shared<PlainModule>();
        ModuleInjector::RegisterModule(plain);
        // Must precede the next round, since registering another PlainModule while this one is
        // still present would throw as a duplicate.
        ModuleInjector::UnregisterModule(plain);
    }
    // The workers use files, start and wrong by reference, so they have to finish before the count
    // is read and these locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace ql::moduletest
