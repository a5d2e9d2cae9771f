#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/items/DescriptorProviders.h"

namespace ql {

class AsyncContext;

// The descriptors that answer before the user has a session: the built-in
// clothing and emote tables of the built-in archive, read when the module
// loads, and whatever the descriptor manager pre-populates during the
// registration flow. Registered under its own class only, so it never
// stands in for the application's descriptor provider.
//
// Table file "builtin:///cdn/item-descriptors/en/<table>.fb": one buffer
// whose root is fbs.misc.UBytesArray; each entry's bytes are a complete
// descriptor buffer (fbs.clothing.ClothingDescriptor for "avatar_items",
// fbs.emote.EmoteDescriptor for "emotes"). The file and every entry are
// verified before anything is read; an entry without bytes or with a
// damaged buffer refuses the whole file. A later entry with an id already
// read replaces the earlier one.
//
// Threading: lookups and Prepopulate may come from any thread (one mutex
// guards the map); the module steps run on the main thread.
class RegistrationDescriptorManager final : public Module<RegistrationDescriptorManager>,
                                            public IModule,
                                            public ICachedDescriptorProvider {
public:
    // Builds the descriptor of one entry's nested buffer, which it verifies
    // first; `what` names the entry in the error of a damaged one.
    using Deserializer =
        std::function<DescriptorPtr(std::span<const uint8_t> buffer, const std::string& what)>;

    static constexpr const char* TablePathPrefix = "builtin:///cdn/item-descriptors/en/";

    void Clear();
    void LoadBuiltInTables();
    // Reads one table; a table file that does not exist is skipped without
    // a word. Any other failure propagates.
    void LoadBuiltInTable(const std::string& tableId, const Deserializer& deserializer);

    void Prepopulate(const DescriptorList& descriptors) override;
    // Unlike the manager's lookup, `descriptors` keeps what was found (in
    // id order) also when some id was not.
    bool TryGetDescriptors(std::span<const std::string> descriptorIds, DescriptorMatch match,
                           DescriptorList& descriptors) const override;
    bool IsInvalidated(std::string_view descriptorId) const override;

    // Every held descriptor that `match` accepts, as a snapshot.
    DescriptorList GetDescriptors(DescriptorMatch match) const;
    template <class T>
    std::vector<std::shared_ptr<const T>> GetDescriptors() const {
        std::vector<std::shared_ptr<const T>> typed;
        for (auto& descriptor : GetDescriptors(&IsDescriptorOf<T>))
            typed.push_back(std::static_pointer_cast<const T>(std::move(descriptor)));
        return typed;
    }
    // Every held descriptor marked for the avatar creator.
    DescriptorList GetCreatorDescriptors() const;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    mutable std::mutex _mutex;
    std::unordered_map<std::string, DescriptorPtr> _descriptors;
};

}  // namespace ql
