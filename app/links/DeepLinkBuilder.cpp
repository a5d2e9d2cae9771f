/*
 * Assembles share links as strings. The Build methods put together a query, running the caller's
 * text through Value, and pass it with a fixed path word to Link, which puts the host in front.
 * The host is read from the current LinkConfiguration for each link and not cached here. The path
 * words and keys are the ones DeepLinkProcessor looks up, so a rename on one side has to be
 * matched on the other.
 */
#include "app/links/DeepLinkBuilder.h"

#include <cctype>

#include "app/commands/RoomAddress.h"
#include "app/links/LinkConfiguration.h"

namespace ql {

namespace {

using Text = DeepLinkBuilder::Text;

// query comes in already escaped and without its "?"; when it is empty no "?" is written, so
// Link("gift") ends in "/gift".
std::string Link(const char* path, const std::string& query = {}) {
    std::string link = "https://" + DeepLinkBuilder::Host() + "/" + path;
    if (!query.empty())
        link += "?" + query;
    return link;
}

// An absent text becomes an empty value, so BuildRoomLink without an id still yields "id=" rather
// than failing.
std::string Value(const Text& text) {
    return text ? DeepLinkBuilder::EscapeDataString(*text) : std::string();
}

// Stricter than testing the optional alone: an empty text counts as missing here. BuildWorldLink
// relies on this.
bool NonEmpty(const Text& text) {
    return text && !text->empty();
}

// The cast to unsigned char is needed because tolower is undefined for most negative values, which
// a signed char can hold.
std::string LowerName(GameItemType type) {
    std::string name = GameItemTypeName(type);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::string DeepLinkBuilder::Host() {
    return LinkConfiguration::Current().ShortLinkHost;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: the bytes C3 A9
// give "%C3%A9", and a space gives "%20". byte is unsigned so that the shift yields an index from
// 0 to 15.
std::string DeepLinkBuilder::EscapeDataString(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

// login and path are written even when path is absent. root appears only when given, since the
// parsing side checks a present root against the product's hosts.
std::string DeepLinkBuilder::BuildWebPageLink(const Text& path, bool requiresLogin, const Text& root) {
    std::string query = std::string("login=") + (requiresLogin ? "true" : "false") + "&path=" + Value(path);
    if (root)
        query += "&root=" + Value(root);
    return Link("web-open", query);
}

// An empty but present inviteId is still written, as "&invite_id=", unlike in BuildWorldLink.
std::string DeepLinkBuilder::BuildRoomLink(const Text& roomId, const Text& inviteId) {
    std::string query = "id=" + Value(roomId);
    if (inviteId)
        query += "&invite_id=" + Value(inviteId);
    return Link("room", query);
}

std::string DeepLinkBuilder::BuildRoomCodeLink(const Text& codeName) {
    return Link("room", "code=" + Value(codeName));
}

std::optional<std::string> DeepLinkBuilder::BuildRoomAddressLink(const std::shared_ptr<RoomAddress>& address,
                                                                 const Text& ownedRoomId) {
    if (!address)
        return std::nullopt;
    // Worlds are settled before the switch, so the type matters only for the other addresses;
    // ownedRoomId is used on this branch alone.
    if (address->IsWorld())
        return BuildWorldLink(address->Value(), address->InstanceId(), ownedRoomId);
    switch (address->Type()) {
        case RoomAddressType::CodeName:
            return BuildRoomCodeLink(address->Value());
        case RoomAddressType::RoomId:
            return BuildRoomLink(address->Value());
        default:
            return std::nullopt;
    }
}

std::string DeepLinkBuilder::BuildWorldLink(const Text& worldId, const Text& instanceId,
                                            const Text& ownedRoomId, const Text& inviteId) {
    std::string query = "id=" + Value(worldId);
    // An owned room is its own instance: naming both would be ambiguous.
    if (NonEmpty(instanceId) && !NonEmpty(ownedRoomId))
        query += "&instance=" + Value(instanceId);
    if (NonEmpty(ownedRoomId))
        query += "&ownedRoomId=" + Value(ownedRoomId);
    if (NonEmpty(inviteId))
        query += "&invite_id=" + Value(inviteId);
    return Link("world", query);
}

// mini is written only when true, since a missing key reads back as false through
// DeepLink::IsTrue.
std::string DeepLinkBuilder::BuildUserProfileLinkByUsername(const Text& userName, bool miniProfile) {
    return Link("user", "name=" + Value(userName) + (miniProfile ? "&mini=true" : ""));
}

std::string DeepLinkBuilder::BuildUserProfileLinkById(const Text& userId, bool miniProfile) {
    return Link("user", "id=" + Value(userId) + (miniProfile ? "&mini=true" : ""));
}

// Shares the "shop" path with BuildItemCollectionLink; the type value tells the two apart.
std::string DeepLinkBuilder::BuildGachaLink(const Text& gachaId) {
    return Link("shop", "type=gacha&id=" + Value(gachaId));
}

std::string DeepLinkBuilder::BuildItemCollectionLink(const Text& collectionId) {
    return Link("shop", "type=ic&id=" + Value(collectionId));
}

std::string DeepLinkBuilder::BuildStyleChallengeEntryLink() {
    return Link("style-challenge-entry");
}

std::string DeepLinkBuilder::BuildStyleChallengeJudgeLink(const Text& judgeBotId) {
    return Link("style-challenge-judge", "judge=" + Value(judgeBotId));
}

std::string DeepLinkBuilder::BuildFeaturedGrabsLink() {
    return Link("featured-grabs");
}

std::string DeepLinkBuilder::BuildTipJarLink(const Text& tipJarId) {
    return Link("tip-jar", "id=" + Value(tipJarId));
}

// The parsing side opens a marketplace item only when id is present and type parses; otherwise it
// looks at tab, the key BuildMarketplaceLink writes.
std::string DeepLinkBuilder::BuildMarketplaceItemLink(const Text& itemId, GameItemType type) {
    return Link("marketplace", "id=" + Value(itemId) + "&type=" + LowerName(type));
}

std::string DeepLinkBuilder::BuildItemDetailsLink(const Text& itemId, GameItemType type) {
    return Link("item", "id=" + Value(itemId) + "&type=" + LowerName(type));
}

std::string DeepLinkBuilder::BuildVoiceCallLink(const Text& callId, const Text& conversationId) {
    std::string query = "id=" + Value(callId);
    if (conversationId)
        query += "&conversation=" + Value(conversationId);
    return Link("call", query);
}

std::string DeepLinkBuilder::BuildMarketplaceLink(OpenMarketplace::MarketplacePage page) {
    return Link("marketplace", "tab=" + OpenMarketplace::PageToQueryParameter(page));
}

std::string DeepLinkBuilder::BuildPostLink(const Text& postId, const Text& commentId) {
    std::string query = "id=" + Value(postId);
    if (commentId)
        query += "&comment=" + Value(commentId);
    return Link("post", query);
}

std::string DeepLinkBuilder::BuildPostHashtagLink(const Text& hashtag) {
    return Link("post", "hashtag=" + Value(hashtag));
}

std::string DeepLinkBuilder::BuildConversationLink(const Text& conversationId) {
    return Link("conversation", "id=" + Value(conversationId));
}

std::string DeepLinkBuilder::BuildGiftsLink() {
    return Link("gift");
}

}  // namespace ql
