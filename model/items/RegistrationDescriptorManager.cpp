/*
 * Keeps a map from descriptor id to descriptor, filled from two built-in tables and by outside
 * callers through Prepopulate. Loading empties the map, then parses each table into a local list
 * and merges that list in one step. Lookups copy shared pointers out under the mutex, so a result
 * stays usable after the map is cleared.
 */
#include "model/items/RegistrationDescriptorManager.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/content/IFileManager.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/IItemDescriptor.h"
#include "protocol/Misc_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

namespace {

// Builds a descriptor of Descriptor's class from one entry, after verifying
// the entry as a buffer with a Table at its root.
template <class Table, class Descriptor>
DescriptorPtr ReadEntry(std::span<const uint8_t> bytes, const std::string& what) {
    const auto buffer = VerifiedBuffer<Table>::Open(bytes, what.c_str());
    const auto* id = buffer->id();
    return std::make_shared<const Descriptor>(id ? id->str() : std::string(), buffer.Root(), true);
}

}  // namespace

void RegistrationDescriptorManager::Clear() {
    std::lock_guard lock(_mutex);
    _descriptors.clear();
}

void RegistrationDescriptorManager::LoadBuiltInTables() {
    // Each table id is paired with the reader for its entry type; the two must match, since the
    // reader verifies the entry as that type. If the first table throws, the second is not read.
    LoadBuiltInTable("avatar_items", &ReadEntry<fbs::clothing::ClothingDescriptor, ClothingDescriptor>);
    LoadBuiltInTable("emotes", &ReadEntry<fbs::emote::EmoteDescriptor, EmoteDescriptor>);
}

void RegistrationDescriptorManager::LoadBuiltInTable(const std::string& tableId,
                                                     const Deserializer& deserializer) {
    std::vector<uint8_t> bytes;
    try {
        bytes = Module<>::Get<IFileManager>()->ReadAllBytes(TablePathPrefix + tableId + ".fb");
    } catch (const base::FileNotFoundException&) {
        return;
    }
    const std::string what = "The built-in descriptor table " + tableId;
    const auto table = VerifiedBuffer<fbs::misc::UBytesArray>::Open(bytes, what.c_str());
    // Entries collect here first, so an exception at a late entry leaves the map as it was.
    DescriptorList descriptors;
    if (const auto* entries = table->content()) {
        descriptors.reserve(entries->size());
        for (flatbuffers::uoffset_t i = 0; i < entries->size(); ++i) {
            const auto* content = entries->Get(i)->content();
            if (!content)
                throw base::InvalidDataException(what + " has an entry without its bytes (entry " +
                                                 std::to_string(i) + ").");
            descriptors.push_back(deserializer(std::span<const uint8_t>(content->data(), content->size()),
                                               what + " entry " + std::to_string(i)));
        }
    }
    Prepopulate(descriptors);
    // The count is of entries read, not of distinct ids: two entries with the same id count as 2
    // but fill one place in the map.
    Log::Info("RegistrationDescriptorManager.LoadBuiltInTable." + tableId +
              ": Loaded Builtin  (count=" + std::to_string(descriptors.size()) + ")");
}

// One lock covers the whole batch, so a concurrent lookup sees none or all of it. Null pointers
// are skipped because the key comes from the descriptor itself.
void RegistrationDescriptorManager::Prepopulate(const DescriptorList& descriptors) {
    std::lock_guard lock(_mutex);
    for (const auto& descriptor : descriptors)
        if (descriptor)
            _descriptors.insert_or_assign(descriptor->Id(), descriptor);
}

// Returns true only if each distinct id is held and accepted by the predicate; an empty id list
// therefore gives true. With ids a, b, a and only a held, the list becomes one a and the result is
// false.
bool RegistrationDescriptorManager::TryGetDescriptors(std::span<const std::string> descriptorIds,
                                                      DescriptorMatch match,
                                                      DescriptorList& descriptors) const {
    descriptors.clear();
    bool complete = true;
    // The predicate runs with the mutex held here and in GetDescriptors. It must not call back
    // into this object, because std::mutex is not recursive.
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < descriptorIds.size(); ++i) {
        const std::string& id = descriptorIds[i];
        bool repeated = false;
        // Looks back over the earlier ids, so a repeated id is neither returned twice nor counted
        // as missing twice. The cost grows with the square of the list length.
        for (std::size_t j = 0; j < i && !repeated; ++j)
            repeated = descriptorIds[j] == id;
        if (repeated)
            continue;
        const auto it = _descriptors.find(id);
        if (it != _descriptors.end() && match(*it->second))
            descriptors.push_back(it->second);
        else
            complete = false;
    }
    return complete;
}

bool RegistrationDescriptorManager::IsInvalidated(std::string_view) const {
    return false;
}

DescriptorList RegistrationDescriptorManager::GetDescriptors(DescriptorMatch match) const {
    DescriptorList found;
    std::lock_guard lock(_mutex);
    // The result follows the hash map's iteration order, which is unspecified; callers that need
    // an order must sort.
    for (const auto& [id, descriptor] : _descriptors)
        if (match(*descriptor))
            found.push_back(descriptor);
    return found;
}

DescriptorList RegistrationDescriptorManager::GetCreatorDescriptors() const {
    DescriptorList found;
    std::lock_guard lock(_mutex);
    for (const auto& [id, descriptor] : _descriptors)
        if (descriptor->ForCreator())
            found.push_back(descriptor);
    return found;
}

base::Task<> RegistrationDescriptorManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // Clearing first also drops whatever was pre-populated earlier. The lock is released between
    // the steps, so a lookup from another thread can meet an empty or half-filled map.
    Clear();
    LoadBuiltInTables();
    co_return;
}

void RegistrationDescriptorManager::Unload() {
    Clear();
}

}  // namespace ql
