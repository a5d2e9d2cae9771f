/*
 * Hands one rarity to a tree of game objects and lets their components react. The static entry
 * point walks the tree depth first and calls SetRarity on each behaviour it meets; that stores the
 * value and calls the virtual hook, where the subclasses tint a sprite or switch their object on
 * or off.
 */
#include "model/items/RarityBehaviours.h"

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/math/Color.h"

namespace ql {

namespace {

void Visit(engine::GameObject& object, ItemRarity rarity) {
    for (const auto& behaviour : object.GetComponents<RarityBehaviour>())
        behaviour->SetRarity(rarity);
    engine::Transform* transform = object.transform();
    for (std::size_t i = 0; i < transform->ChildCount(); ++i) {
        engine::GameObject* child = transform->GetChild(i)->gameObject();
        // Only children are tested for being active; the root's own behaviours are called in
        // either state.
        if (child && child->ActiveSelf())
            Visit(*child, rarity);
    }
}

}  // namespace

void RarityBehaviour::SetRarity(ItemRarity rarity) {
    // A new behaviour holds None, so a first call with None does not reach the hook.
    if (rarity == _rarity)
        return;
    _rarity = rarity;
    OnRarityChanged(rarity);
}

void RarityBehaviour::SetRarityInChildren(engine::GameObject& root, ItemRarity rarity) {
    Visit(root, rarity);
}

void RarityColor::Awake() {
    // Until this has run the pointer is null, the cast in OnRarityChanged yields null and nothing
    // is tinted.
    _renderer = GetComponent<engine::Renderer>();
}

void RarityColor::OnRarityChanged(ItemRarity rarity) {
    // Only sprites are tinted: the engine's other renderers have no material
    // instance of their own.
    if (auto sprite = std::dynamic_pointer_cast<engine::SpriteRenderer>(_renderer))
        sprite->SetColor(ItemRarityExtensions::ToColor(rarity));
}

void RarityEnable::OnRarityChanged(ItemRarity rarity) {
    if (engine::GameObject* object = gameObject())
        object->SetActive(ItemRarityExtensions::Contains(_rarityMask, rarity));
}

}  // namespace ql
