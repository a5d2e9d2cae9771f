#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/IItemDescriptor.h"

namespace fbs::emote {
struct EmoteDescriptor;
}

namespace ql {

// What an emote is: its id (also the asset id of its animation), name,
// pictures, shop attributes and the animation's asset version. Built from
// a descriptor response (not built in) or from the built-in table.
//
// Threading: read from any thread; the creator mark and the built-in flag
// are atomic, since the avatar creator's lists set them while lookups read.
class EmoteDescriptor final : public IItemDescriptor {
public:
    EmoteDescriptor(std::string id, const fbs::emote::EmoteDescriptor* raw, bool builtIn);
    // An emote known only by its id: the id is its name, no pictures, no
    // usable asset.
    EmoteDescriptor(std::string id, bool builtIn);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Emote; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override {
        return _shopAttributes;
    }
    bool ForCreator() const override { return _forCreator.load(std::memory_order_acquire); }

    const std::string& ThumbnailUrl() const { return _thumbnailUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }
    bool IsBuiltIn() const { return _isBuiltIn.load(std::memory_order_acquire); }
    int32_t AssetVersion() const { return _assetVersion; }

    // An emote of rarity Epic or above that is neither built in nor handed
    // out by the avatar creator.
    bool IsRestricted() const;

    // The one change a shared descriptor takes besides Update, hence const.
    void SetUsedForCreator() const { _forCreator.store(true, std::memory_order_release); }
    // Built in exactly when a path to its built-in asset is given.
    void Update(const std::optional<std::string>& builtInPath) const;

private:
    std::string _id;
    std::string _name;
    std::string _thumbnailUrl;
    std::string _imageUrl;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
    int32_t _assetVersion = 0;
    mutable std::atomic<bool> _isBuiltIn{false};
    mutable std::atomic<bool> _forCreator{false};
};

}  // namespace ql
