/*
 * Loads binary closet fixtures and builds closet entries from the descriptors they bring. SetUp
 * binds the modules and the inventory before it dispatches the session data, and CachedItem and
 * Entry then read the descriptor cache, so they work only once it has been filled.
 */
#include "tests/model/items/closet/ClosetFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "model/items/DescriptorLookups.h"
#include "model/items/Item.h"

namespace ql::test {

std::vector<uint8_t> ReadClosetFixture(const std::string& name) {
    std::ifstream in(std::string(QL_CLOSET_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    // A file that cannot be opened fails the test without stopping it, and the function returns no
    // bytes.
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ClosetTest::SetUp() {
    InventoryTest::SetUp();
    ASSERT_TRUE(BindModules());
    BindInventory();
    DispatchSessionMetadata(ReadClosetFixture("closet_session_user"),
                            ReadClosetFixture("closet_session_inventory"));
}

GameItem CachedItem(const std::string& descriptorId, int32_t amount) {
    DescriptorPtr descriptor;
    // The match accepts any item descriptor, so only an uncached id ends in the exception, which
    // names it.
    if (!CachedDescriptorLookups::TryGetDescriptor(ItemDescriptorProvider().get(), descriptorId,
                                                   &IsDescriptorOf<IItemDescriptor>, descriptor))
        throw std::runtime_error("the fixtures cache no descriptor " + descriptorId);
    return GameItem(descriptor, false, amount);
}

Closet::ClosetItemPtr ClosetTest::Entry(const std::string& descriptorId,
                                        std::shared_ptr<const CurrencyCost> price, int32_t amount,
                                        std::optional<std::string> grabId, bool ownedOverride) const {
    return std::make_shared<Closet::ClosetItem>(CachedItem(descriptorId, amount), std::move(price),
                                                std::move(grabId), nullptr, std::nullopt, false, false,
                                                ownedOverride);
}

}  // namespace ql::test
