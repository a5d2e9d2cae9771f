// The page, tab and wishlist models built from the answers of the loopback
// main server, delivered through the session's shop dispatch as a shop
// manager receives them.
#include <string>

#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/shop/ShopPage.h"
#include "model/items/shop/ShopPageLink.h"
#include "model/items/shop/WishlistItem.h"
#include "protocol/shop/ShopService.h"
#include "tests/model/items/shop/PagesFixture.h"
#include "tests/net/ServiceSessionTest.h"

namespace ql::Shop {
namespace {

using namespace test::sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using test::shoppages::ReadPagesFixture;
using B = flatbuffers::FlatBufferBuilder;

// Turns a request table's type into the one-byte union tag the server files messages under.
// Registering a reaction and looking up what arrived both go through here, so the two cannot
// disagree about a request's kind.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(shop_fbs::AnyClientContentTraits<T>::enum_value);
}

test::MainServer::Reaction Answer(const char* fixture) {
    return test::MainServer::Reaction::Answer(ServerServiceType::Shop, ReadPagesFixture(fixture));
}

class ShopPagesSessionTest : public test::sessiontest::ServiceSessionTest<ShopAnswer> {
protected:
    // The page id of the one request of that kind the server got.
    template <class Request>
    std::string SentPageId() const {
        // Filtered by service and tag, so other traffic of the session does not count.
        const auto received = server->ReceivedOf(ClientServiceType::Shop, Tag<Request>());
        // A count other than one is returned as text, since ASSERT macros need a void function;
        // the caller's comparison then fails showing, say, "requests: 2".
        if (received.size() != 1)
            return "requests: " + std::to_string(received.size());
        // The tables are views into the payload held by received, hence the id is copied into a
        // string before returning.
        const auto* content = flatbuffers::GetRoot<shop_fbs::ClientContent>(received[0].payload.data());
        const auto* request = content->template content_as<Request>();
        return request && request->page_id() ? request->page_id()->str() : "";
    }
};

TEST_F(ShopPagesSessionTest, APageArrivesAsItsModel) {
    server->React(ClientServiceType::Shop, Tag<shop_fbs::GetShopPageRequest>(), Answer("shoppages_page"));
    const auto outcome = Send<shop_fbs::GetShopPageRequest>(
        [](B& b) {
            // The Direct form copies the C string into the builder, so the temporary behind
            // c_str() need last only for this call.
            return shop_fbs::CreateGetShopPageRequestDirect(
                b, ShopPageIdentifierExtensions::ToRawId(ShopPageIdentifier::Grabs).c_str());
        },
        [](const shop_fbs::GetShopPageResponse& answer) {
            // The model is flattened to an owned string inside the callback, so the checks
            // afterwards do not depend on the answer's buffer.
            const ShopPage page(answer, ShopPageIdentifier::Grabs);
            std::string read = page.DisplayId() + ":";
            for (const auto& link : page.Links())
                read += " " + link->LinkId() + "=" + link->AnalyticsContentId();
            for (const auto& tab : page.ItemTabs())
                read += " [" + tab.TabId() + "]";
            return read;
        });
    Await(outcome);
    ASSERT_EQ(outcome->error, nullptr);
    EXPECT_EQ(outcome->read,
              "winter-clothes: grab-snow=abc ic-sweaters=unknown ic-flash=unknown [tops] [shoes]");
    // The wire id differs from the enumerator: Grabs goes out as "gacha".
    EXPECT_EQ(SentPageId<shop_fbs::GetShopPageRequest>(), "gacha");
}

TEST_F(ShopPagesSessionTest, ATabArrivesAsItsEntriesAndAnEntryWithoutItemFailsTheRequest) {
    // Queued in order: the first request gets the complete tab, the second the one whose entry has
    // no item.
    server->React(ClientServiceType::Shop, Tag<shop_fbs::GetShopItemTabRequest>(), Answer("shoppages_tab"));
    server->React(ClientServiceType::Shop, Tag<shop_fbs::GetShopItemTabRequest>(),
                  Answer("shoppages_tab_without_item"));
    const auto readEntries = [](const shop_fbs::GetShopItemTabResponse& answer) {
        std::string read;
        for (const auto* entry : *answer.entries()) {
            const ShopItemEntry model(*entry, ShopPageIdentifier::Furniture, "tops");
            // A star marks an unseen entry, so "top-striped* top-plain " reads as first unseen,
            // second seen.
            read += model.UnseenItemKey().ItemId + (model.IsUnseen() ? "* " : " ");
        }
        return read;
    };
    const auto ask = [](B& b) {
        return shop_fbs::CreateGetShopItemTabRequestDirect(
            b, ShopPageIdentifierExtensions::ToRawId(ShopPageIdentifier::Furniture).c_str(), "tops");
    };

    const auto good = Send<shop_fbs::GetShopItemTabRequest>(ask, readEntries);
    Await(good);
    ASSERT_EQ(good->error, nullptr);
    EXPECT_EQ(good->read, "top-striped* top-plain ");
    // Checked before the second request is sent, because SentPageId accepts exactly one of the
    // kind.
    EXPECT_EQ(SentPageId<shop_fbs::GetShopItemTabRequest>(), "interior");

    const auto broken = Send<shop_fbs::GetShopItemTabRequest>(ask, readEntries);
    Await(broken);
    // Fatal when null, as rethrowing a null exception_ptr is undefined.
    ASSERT_NE(broken->error, nullptr);
    EXPECT_THROW(std::rethrow_exception(broken->error), base::InvalidOperationException);
    // The failure stays with the one request; the connection survives it.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(ShopPagesSessionTest, AWishlistArrivesAsItsEntries) {
    server->React(ClientServiceType::Shop, Tag<shop_fbs::GetWishListRequest>(), Answer("shoppages_wishlist"));
    const auto outcome = Send<shop_fbs::GetWishListRequest>(
        [](B& b) { return shop_fbs::CreateGetWishListRequest(b); },
        [](const shop_fbs::GetWishListResponse& answer) {
            std::string read;
            for (const auto* entry : *answer.items()) {
                const WishlistItem item(*entry);
                read += item.Item().Id + "x" + std::to_string(item.Item().Amount);
                // No price leaves out the "@" part, which is how "crownx1" differs from
                // "crown-7x1@-1", whose price exists but has the amount -1.
                if (item.MinPrice())
                    read += "@" + std::to_string(item.MinPrice()->Amount());
                read += " ";
            }
            return read;
        });
    Await(outcome);
    ASSERT_EQ(outcome->error, nullptr);
    EXPECT_EQ(outcome->read, "dress-redx1@-1 hat-bluex1@1 crown-7x1@-1 crownx1 ");
}

}  // namespace
}  // namespace ql::Shop
