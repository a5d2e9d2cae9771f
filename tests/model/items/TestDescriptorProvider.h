/*
 * Gives item tests a descriptor provider whose content they control. A test fills the provider's
 * maps with TestDescriptor objects; lookups read the cache map alone, and a load copies entries
 * from the server map into it. RegisteredProvider places such a provider in the global
 * ModuleInjector and resets the injector when it goes out of scope, so it has to live as long as
 * the code that looks the module up.
 */
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Task.h"
#include "core/async/AsyncTask.h"
#include "core/modules/IModule.h"
#include "core/modules/ModuleInjector.h"
#include "model/items/DescriptorProviders.h"
#include "model/items/ShopAttributes.h"

namespace ql::test {

// A plain descriptor of any kind, with an optional link.
class TestDescriptor : public IItemDescriptor {
public:
    TestDescriptor(std::string id, std::string linkedId = {}, ItemRarity rarity = ItemRarity::Common,
                   bool tradable = true)
        : _id(std::move(id)),
          _name("name of " + _id),
          _linkedId(std::move(linkedId)),
          _rarity(rarity),
          _tradable(tradable) {}

    ItemDescriptorType Type() const override { return ItemDescriptorType::Clothing; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override { return _rarity; }
    bool IsTradable() const override { return _tradable; }
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override { return _attributes; }
    // An empty link is reported as null, so a descriptor built from an id alone has no link. The
    // pointer leads into this object and must not outlive it.
    const std::string* LinkedId() const override { return _linkedId.empty() ? nullptr : &_linkedId; }
    const std::string* ItemSkeletonId() const override { return _skeleton ? &*_skeleton : nullptr; }

    // Public so that a test can set it after construction; while unset, ItemSkeletonId returns
    // null.
    std::optional<std::string> _skeleton;
    std::shared_ptr<const ShopAttributes> _attributes;

private:
    // Must stay declared before _name: members are initialised in declaration order, and _name is
    // built from _id because the id parameter has been moved from by then.
    std::string _id;
    std::string _name;
    std::string _linkedId;
    ItemRarity _rarity;
    bool _tradable;
};

// A descriptor of another class, which typed lookups for TestDescriptor
// must not take.
class OtherDescriptor : public TestDescriptor {
public:
    using TestDescriptor::TestDescriptor;
};

// The cache of one map and a "server" of another: LoadDescriptors answers
// every id from the server map at once and caches what it found, counting
// the loads. Registered as the descriptor provider module while a test runs.
class TestDescriptorProvider : public IModule, public ICachedDescriptorProvider, public IDescriptorProvider {
public:
    using Interfaces = ModuleInterfaces<ICachedDescriptorProvider, IDescriptorProvider>;

    void Prepopulate(const DescriptorList& descriptors) override {
        for (const DescriptorPtr& descriptor : descriptors)
            cache[descriptor->Id()] = descriptor;
    }

    // All or nothing: the first id that is not cached, or whose descriptor the match refuses,
    // empties the list and returns false. Repeated ids and ids in missing are skipped without
    // failing, so the list can be shorter than ids. With "a" cached and "b" in missing, the ids a,
    // a, b give true and one descriptor.
    bool TryGetDescriptors(std::span<const std::string> ids, DescriptorMatch match,
                           DescriptorList& descriptors) const override {
        descriptors.clear();
        std::set<std::string> seen;
        for (const std::string& id : ids) {
            if (!seen.insert(id).second || missing.count(id))
                continue;
            const auto it = cache.find(id);
            if (it == cache.end() || !match(*it->second)) {
                descriptors.clear();
                return false;
            }
            descriptors.push_back(it->second);
        }
        return true;
    }

    bool IsInvalidated(std::string_view) const override { return false; }

    DescriptorListTask LoadDescriptors(std::vector<std::string> ids, DescriptorMatch match) override {
        // Kept before anything is looked up, so even a load that finds nothing is counted, with
        // its ids in the order asked.
        loads.push_back(ids);
        DescriptorList found;
        // Repeats are not filtered here, unlike in TryGetDescriptors: an id given twice appears
        // twice in the result. Ids the server lacks are left out and are not added to missing.
        for (const std::string& id : ids) {
            const auto it = server.find(id);
            if (it == server.end())
                continue;
            // Cached before the match is asked, so a descriptor of an unwanted class is left out
            // of the result but still sits in the cache.
            cache[id] = it->second;
            if (match(*it->second))
                found.push_back(it->second);
        }
        return AsyncTask<DescriptorList>::Completed(std::move(found));
    }

    // The server map, missing and the recorded loads stay, so a later load can fill the cache
    // again.
    void ClearCache() override { cache.clear(); }
    bool IsDescriptorMissing(std::string_view id) const override {
        return missing.count(std::string(id)) > 0;
    }

    void Add(const DescriptorPtr& descriptor) { cache[descriptor->Id()] = descriptor; }

    std::map<std::string, DescriptorPtr> cache;
    std::map<std::string, DescriptorPtr> server;
    std::set<std::string> missing;
    std::vector<std::vector<std::string>> loads;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

// Registers a fresh provider for the test's lifetime.
class RegisteredProvider {
public:
    // The reset comes before the registration, so that modules left by earlier code do not remain
    // beside this provider; in the other order it would undo the registration.
    RegisteredProvider() : provider(std::make_shared<TestDescriptorProvider>()) {
        ModuleInjector::ResetForTests();
        ModuleInjector::RegisterModule(provider);
    }
    ~RegisteredProvider() { ModuleInjector::ResetForTests(); }

    TestDescriptorProvider* operator->() const { return provider.get(); }

    std::shared_ptr<TestDescriptorProvider> provider;
};

}  // namespace ql::test
