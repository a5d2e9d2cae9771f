/*
 * Checks how a rarity is passed to behaviours on game objects and what they do with it.
 * CountingRarity counts the notifications it gets, so a test can tell a rarity that was merely set
 * again from one that was announced. The later tests read the visible effect instead, an object's
 * active flag or a sprite's colour. Each test creates its own engine::Engine before it creates
 * game objects.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "model/items/RarityBehaviours.h"

namespace ql {
namespace {

class CountingRarity : public RarityBehaviour {
public:
    int changes = 0;

protected:
    void OnRarityChanged(ItemRarity) override { ++changes; }
};

TEST(RarityBehaviours, AnEqualRarityIsNotAnnouncedAgain) {
    engine::Engine engine;
    auto counter = engine::GameObject::Create("counter")->AddComponent<CountingRarity>();
    counter->SetRarity(ItemRarity::Epic);
    // Epic is already stored here, so the step from None to Epic stays the one counted change.
    counter->SetRarity(ItemRarity::Epic);
    EXPECT_EQ(counter->changes, 1);
    EXPECT_EQ(counter->Rarity(), ItemRarity::Epic);
}

TEST(RarityBehaviours, TheRootAndItsActiveDescendantsTakeTheRarity) {
    engine::Engine engine;
    auto root = engine::GameObject::Create("root");
    auto child = engine::GameObject::Create("child");
    auto hidden = engine::GameObject::Create("hidden");
    auto belowHidden = engine::GameObject::Create("below hidden");
    child->transform()->SetParent(root->transform());
    hidden->transform()->SetParent(root->transform());
    belowHidden->transform()->SetParent(hidden->transform());
    // Switches off the middle object alone. The object below it is never set inactive itself, yet
    // it must keep None too, because its parent is inactive.
    hidden->SetActive(false);
    const auto onRoot = root->AddComponent<CountingRarity>();
    const auto onChild = child->AddComponent<CountingRarity>();
    const auto onHidden = hidden->AddComponent<CountingRarity>();
    const auto onBelowHidden = belowHidden->AddComponent<CountingRarity>();

    RarityBehaviour::SetRarityInChildren(*root, ItemRarity::Rare);
    EXPECT_EQ(onRoot->Rarity(), ItemRarity::Rare);
    EXPECT_EQ(onChild->Rarity(), ItemRarity::Rare);
    EXPECT_EQ(onHidden->Rarity(), ItemRarity::None);
    EXPECT_EQ(onBelowHidden->Rarity(), ItemRarity::None);
    // The same rarity goes over the tree a second time, and the child's count stays at 1.
    RarityBehaviour::SetRarityInChildren(*root, ItemRarity::Rare);
    EXPECT_EQ(onChild->changes, 1);
}

TEST(RarityBehaviours, EnableShowsItsObjectForTheRaritiesOfItsMask) {
    engine::Engine engine;
    auto object = engine::GameObject::Create("badge");
    auto enable = object->AddComponent<RarityEnable>();
    // The flags are joined as ints and cast back, giving a mask that holds Epic and Legendary but
    // not Common.
    enable->SetMask(static_cast<ItemRarityMask>(static_cast<int>(ItemRarityMask::Epic) |
                                                static_cast<int>(ItemRarityMask::Legendary)));
    enable->SetRarity(ItemRarity::Common);
    EXPECT_FALSE(object->ActiveSelf());
    // The object is inactive by now, so the behaviour has to accept a rarity while its own object
    // is off, or nothing could show it again.
    enable->SetRarity(ItemRarity::Legendary);
    EXPECT_TRUE(object->ActiveSelf());
}

TEST(RarityBehaviours, ColorTintsASprite) {
    engine::Engine engine;
    auto object = engine::GameObject::Create("gem");
    auto sprite = object->AddComponent<engine::SpriteRenderer>();
    auto color = object->AddComponent<RarityColor>();
    color->SetRarity(ItemRarity::Legendary);
    const engine::Color expected = ItemRarityExtensions::ToColor(ItemRarity::Legendary);
    EXPECT_EQ(sprite->GetColor().r, expected.r);
    EXPECT_EQ(sprite->GetColor().g, expected.g);
    EXPECT_EQ(sprite->GetColor().b, expected.b);
}

}  // namespace
}  // namespace ql
