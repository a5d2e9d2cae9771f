#pragma once

#include <memory>

#include "engine/MonoBehaviour.h"
#include "model/items/ItemRarity.h"

namespace ql::engine {
class GameObject;
class Renderer;
}  // namespace ql::engine

namespace ql {

// A scene component that holds a rarity and reacts when it changes; the
// prize-draw scene hands the drawn rarity to every one below its root.
// Main thread only.
class RarityBehaviour : public engine::MonoBehaviour {
public:
    ItemRarity Rarity() const { return _rarity; }
    // An equal value does nothing.
    void SetRarity(ItemRarity rarity);

    // Every rarity behaviour on the root and on its active descendants, in
    // scene order.
    static void SetRarityInChildren(engine::GameObject& root, ItemRarity rarity);

protected:
    virtual void OnRarityChanged(ItemRarity) {}

private:
    ItemRarity _rarity = ItemRarity::None;
};

// Tints its object's renderer with the rarity's colour.
class RarityColor : public RarityBehaviour {
protected:
    void Awake() override;
    void OnRarityChanged(ItemRarity rarity) override;

private:
    std::shared_ptr<engine::Renderer> _renderer;
};

// Shows its object only for the rarities of its mask.
class RarityEnable : public RarityBehaviour {
public:
    ItemRarityMask Mask() const { return _rarityMask; }
    void SetMask(ItemRarityMask mask) { _rarityMask = mask; }

protected:
    void OnRarityChanged(ItemRarity rarity) override;

private:
    ItemRarityMask _rarityMask = ItemRarityMask::None;
};

}  // namespace ql
