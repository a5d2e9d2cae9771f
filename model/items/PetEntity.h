#pragma once

#include <memory>
#include <string>

#include "model/items/ItemKey.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::character {
struct CharacterEntity;
}

namespace ql {

class ICachedDescriptorProvider;
class ItemMetaData;
class Outfit;
class PetInfo;
class PetItem;

// A pet taken along with an outfit: its species, its info and the outfit it
// wears. The id ("cat_7") and the outfit follow the info: both are worked out
// again whenever the info changes. Main thread only.
class PetEntity {
public:
    // Shares the item's info.
    explicit PetEntity(const PetItem& pet);
    PetEntity(std::string descriptorId, std::shared_ptr<PetInfo> info,
              std::shared_ptr<const ItemMetaData> metadata);
    // The wire form; the info is read with the provider when present.
    PetEntity(const fbs::character::CharacterEntity& pet, const ICachedDescriptorProvider* provider);

    const std::string& DescriptorId() const { return _descriptorId; }
    const std::shared_ptr<Outfit>& GetOutfit() const { return _outfit; }
    const std::shared_ptr<PetInfo>& Info() const { return _info; }
    const std::string& Id() const { return _id; }
    const std::shared_ptr<const ItemMetaData>& Metadata() const { return _metadata; }
    bool IsAccountBound() const { return _isAccountBound; }
    // Pet, the species id, the binding and the info's stack id.
    ItemKey Key() const;

    void SetPetInfo(std::shared_ptr<PetInfo> info);
    // InvalidOperationException without info.
    void UpdateOutfit(std::shared_ptr<Outfit> outfit);

    // Follows its owner. InvalidOperationException without info: the server
    // needs the info, so nothing is written.
    flatbuffers::Offset<fbs::character::CharacterEntity> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;

private:
    void Initialize();

    std::string _descriptorId;
    std::shared_ptr<Outfit> _outfit;
    std::shared_ptr<PetInfo> _info;
    std::string _id;
    std::shared_ptr<const ItemMetaData> _metadata;
    bool _isAccountBound = false;
};

}  // namespace ql
