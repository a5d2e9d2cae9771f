#pragma once

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/CurrencyCost.h"
#include "model/items/closet/ClosetItem.h"
#include "protocol/Shop_generated.h"
#include "tests/model/inventory/InventoryFixture.h"

namespace ql::test {

// The bytes flatc wrote from tests/model/items/closet/fixtures.
std::vector<uint8_t> ReadClosetFixture(const std::string& name);

// The content of a shop ServerContent fixture, verified first.
template <class T>
const T* ShopContentOf(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<fbs::networking::socket::shop::ServerContent>(nullptr)) {
        ADD_FAILURE() << "fixture does not verify";
        return nullptr;
    }
    const auto* content = flatbuffers::GetRoot<fbs::networking::socket::shop::ServerContent>(bytes.data());
    const T* table = content->content_as<T>();
    EXPECT_TRUE(table) << "fixture holds another answer";
    return table;
}

// One of a cached descriptor's item, not account-bound.
GameItem CachedItem(const std::string& descriptorId, int32_t amount = 1);

inline std::shared_ptr<const CurrencyCost> Cost(CurrencyType type, int32_t amount) {
    return std::make_shared<const CurrencyCost>(type, amount);
}

// The real inventory and descriptor cache after a session began with the
// closet fixtures: on sale (not owned) the tee "tee-sale" and the hair
// "hairfront-sale" with its back "hairback-sale"; owned the aura
// "aura-glow" (palette 3) and the emote "emote-spin"; cached too the body
// "body-test", the effects "humanoid-size-tall" (no owning needed) and
// "effect-sparkle", the species "cat" (Rare) and the background "bg-sea".
class ClosetTest : public InventoryTest {
protected:
    void SetUp() override;

    // A closet entry of the cached descriptor's item.
    Closet::ClosetItemPtr Entry(const std::string& descriptorId, std::shared_ptr<const CurrencyCost> price,
                                int32_t amount = 1, std::optional<std::string> grabId = std::nullopt,
                                bool ownedOverride = false) const;
};

}  // namespace ql::test
