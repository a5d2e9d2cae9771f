#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/commands/GameItemType.h"
#include "app/commands/OpenMarketplace.h"

namespace ql {

class RoomAddress;

// Builds the shareable links of the app: "https://", the short-link host,
// "/", a fixed path word and, when there is one, "?" and a query whose
// values are percent-encoded (letters, digits and "-", "_", ".", "~" stay as
// they are). "Given" below means not absent; an empty text counts as given.
// Every link built here parses back to its path and maps to its command.
class DeepLinkBuilder {
public:
    using Text = std::optional<std::string>;

    // The short-link host links are built on.
    static std::string Host();

    static std::string BuildWebPageLink(const Text& path, bool requiresLogin,
                                        const Text& root = std::nullopt);
    static std::string BuildRoomLink(const Text& roomId, const Text& inviteId = std::nullopt);
    static std::string BuildRoomCodeLink(const Text& codeName);
    // A world's link for a 3D world; a room-id or code-name link for a room;
    // nothing for no address or a user's room.
    static std::optional<std::string> BuildRoomAddressLink(const std::shared_ptr<RoomAddress>& address,
                                                           const Text& ownedRoomId = std::nullopt);
    // The instance is written only when it and not an owned room is named.
    static std::string BuildWorldLink(const Text& worldId, const Text& instanceId = std::nullopt,
                                      const Text& ownedRoomId = std::nullopt,
                                      const Text& inviteId = std::nullopt);
    static std::string BuildUserProfileLinkByUsername(const Text& userName, bool miniProfile = false);
    static std::string BuildUserProfileLinkById(const Text& userId, bool miniProfile = false);
    static std::string BuildGachaLink(const Text& gachaId);
    static std::string BuildItemCollectionLink(const Text& collectionId);
    static std::string BuildStyleChallengeEntryLink();
    static std::string BuildStyleChallengeJudgeLink(const Text& judgeBotId);
    static std::string BuildFeaturedGrabsLink();
    static std::string BuildTipJarLink(const Text& tipJarId);
    static std::string BuildMarketplaceItemLink(const Text& itemId, GameItemType type);
    static std::string BuildItemDetailsLink(const Text& itemId, GameItemType type);
    static std::string BuildVoiceCallLink(const Text& callId, const Text& conversationId = std::nullopt);
    // Throws ArgumentOutOfRangeException for the emote listings, which have
    // no link.
    static std::string BuildMarketplaceLink(OpenMarketplace::MarketplacePage page);
    static std::string BuildPostLink(const Text& postId, const Text& commentId = std::nullopt);
    static std::string BuildPostHashtagLink(const Text& hashtag);
    static std::string BuildConversationLink(const Text& conversationId);
    static std::string BuildGiftsLink();

    // Percent-encodes a query value.
    static std::string EscapeDataString(const std::string& value);
};

}  // namespace ql
