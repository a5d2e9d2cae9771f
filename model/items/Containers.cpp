#include "model/items/Containers.h"

#include <limits>
#include <utility>

#include "base/Exceptions.h"
#include "model/items/DescriptorMetadataReading.h"
#include "model/items/GameItem.h"
#include "model/items/ItemKinds.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ItemRecords.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Container::Name returns a reference, so the fallback has to be a string that outlives the call.
const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// A null descriptor also fails the cast, so a container that is not found is reported in the same
// way as an item of another kind.
std::shared_ptr<const Container> ContainerOf(const GameItem& gameItem) {
    auto container = std::dynamic_pointer_cast<const Container>(gameItem.Descriptor());
    if (!container)
        throw base::InvalidOperationException("GameItem: " + gameItem.Id + " of type: " +
                                              GameItemTypeExtensions::Name(gameItem.Type) +
                                              " is not a container");
    return container;
}

// The wire amount is unsigned and the item count signed. Capping keeps 3000000000 from turning
// negative: it becomes 2147483647.
int32_t ToCount(uint32_t amount) {
    constexpr auto max = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(amount > max ? max : amount);
}

}  // namespace

namespace detail {

std::shared_ptr<const DescriptorMetadata> ReadDescriptorMetadata(const std::string& id,
                                                                 const fbs::item::DescriptorMetadata* table) {
    if (!table)
        return nullptr;
    // A table without shop attributes still supplies the name; the constructor that takes the
    // whole table is used only when the attributes are there.
    if (!table->shop_attributes())
        return std::make_shared<const DescriptorMetadata>(id, Text(table->name()), nullptr);
    return std::make_shared<const DescriptorMetadata>(id, *table);
}

}  // namespace detail

Container::Container(const fbs::container::Container& fbs)
    : Container(Text(fbs.id()), fbs.type(), Text(fbs.image_url()), Text(fbs.thumbnail_url()), nullptr,
                fbs.auto_use()) {
    // Done in the body because a delegating constructor cannot initialise members itself. The
    // metadata is given the container's own id, which the delegated constructor has already
    // stored.
    _descriptorMetadata = detail::ReadDescriptorMetadata(_id, fbs.descriptor());
}

// Copies the container found for the game item, so this object does not depend on that one staying
// alive.
Container::Container(const GameItem& gameItem) : Container(*ContainerOf(gameItem)) {}

Container::Container(std::string id, ContainerType containerType, std::string imageUrl,
                     std::string thumbnailUrl, std::shared_ptr<const DescriptorMetadata> descriptor,
                     bool autoUse)
    : _id(std::move(id)),
      _containerType(containerType),
      _imageUrl(std::move(imageUrl)),
      _thumbnailImageUrl(std::move(thumbnailUrl)),
      _descriptorMetadata(std::move(descriptor)),
      _autoUse(autoUse),
      _unknownAttributes(ShopAttributes::Unknown()) {}

const std::string& Container::Name() const {
    return _descriptorMetadata ? _descriptorMetadata->Name() : EmptyName();
}

// Returns a reference, so the fallback is kept as a member and not created here. Rarity and
// IsTradable both come through this method and therefore share the fallback.
const std::shared_ptr<const ShopAttributes>& Container::GetShopAttributes() const {
    return _descriptorMetadata ? _descriptorMetadata->GetShopAttributes() : _unknownAttributes;
}

ItemRarity Container::Rarity() const {
    return GetShopAttributes()->Rarity();
}

bool Container::IsTradable() const {
    return GetShopAttributes()->IsTradable();
}

bool Container::IsGift() const {
    return _containerType == ContainerType::Gift;
}

bool Container::IsLootbox() const {
    return _containerType == ContainerType::Lootbox;
}

bool Container::IsHatchable() const {
    return _containerType == ContainerType::Hatchable;
}

// One item stands for one side of the record, and the account-bound side wins whenever it has any
// copies. With 5 owned and 2 account-bound the count is 2 and the star is the account-bound one;
// with 0 account-bound the count is 5.
ContainerItem::ContainerItem(const fbs::container::ContainerItem& fbs)
    : TypedItem(std::make_shared<const Container>(ItemRecords::ContainerOf(fbs))),
      _isAccountBound(fbs.account_bound_amount() != 0) {
    SetCount(ToCount(_isAccountBound ? fbs.account_bound_amount() : fbs.owned_amount()));
    SetIsStarred(_isAccountBound ? fbs.account_bound_starred() : fbs.starred());
    if (fbs.metadata())
        _metadata = std::make_shared<const ItemMetaData>(*fbs.metadata());
}

// Building the Container throws InvalidOperationException when the game item is not a container,
// before any member is set.
ContainerItem::ContainerItem(const GameItem& gameItem)
    : TypedItem(std::make_shared<const Container>(gameItem)),
      _metadata(gameItem.Metadata),
      _isAccountBound(gameItem.IsAccountBound) {
    SetCount(gameItem.Amount);
}

ContainerItem::ContainerItem(const std::shared_ptr<const Container>& container,
                             std::shared_ptr<const ItemMetaData> metadata, int32_t count, bool isAccountBound)
    : TypedItem(container), _metadata(std::move(metadata)), _isAccountBound(isAccountBound) {
    SetCount(count);
}

const std::string* ContainerItem::ImageUrl() const {
    const auto container = TypedDescriptor();
    if (!container)
        return nullptr;
    // The local pointer may be the last owner of the container, so the address is copied into the
    // item before a pointer to it is handed out. Each call overwrites that string even though the
    // method is const, so simultaneous calls on one item need a lock. An empty address still gives
    // a non-null pointer.
    _imageUrl = container->ImageUrl();
    return &_imageUrl;
}

// Leaves this item as it is. The copy shares the metadata object and keeps the binding, but the
// star is not carried over.
std::shared_ptr<ContainerItem> ContainerItem::WithAmount(int32_t amount) const {
    return std::make_shared<ContainerItem>(TypedDescriptor(), _metadata, amount, _isAccountBound);
}

// A missing list leaves the probabilities empty, and a missing item leaves the owned pointer null,
// so callers must check it.
ContainerDetails::ContainerDetails(const fbs::container::ContainerDetails& fbs) {
    if (const auto* items = fbs.container_items()) {
        _probabilities.reserve(items->size());
        for (const auto* probability : *items)
            _probabilities.emplace_back(*probability);
    }
    if (fbs.item())
        _owned = std::make_shared<ContainerItem>(*fbs.item());
}

ContainerDetails::ContainerDetails(std::vector<GameItemProbability> probabilities,
                                   std::shared_ptr<ContainerItem> owned)
    : _probabilities(std::move(probabilities)), _owned(std::move(owned)) {}

// Keeps the order of the probabilities, so index i here matches entry i there. The caller gets its
// own list.
std::vector<GameItem> ContainerDetails::Items() const {
    std::vector<GameItem> items;
    items.reserve(_probabilities.size());
    for (const auto& probability : _probabilities)
        items.push_back(probability.Item());
    return items;
}

}  // namespace ql
