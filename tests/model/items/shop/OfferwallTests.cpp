// The offerwall and rewarded-video vocabulary handed to the ad adapters.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string>
#include <vector>

#include "model/items/shop/Offerwalls.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using namespace Shop::Offerwalls;

// Checks the values handed to the ad adapters: placement ids with their custom data, error
// messages with their retry flag, and the user id taken from session metadata. Each test builds
// its values directly, without modules or a server.
TEST(VideoAdPlacements, EachFeatureHasItsPlacementAndTheGrabsCarriesItsId) {
    struct Case {
        VideoAdPlacement placement;
        std::string id;
        std::optional<std::string> customData;
    };
    // The grab's id is wrapped as it stands: \"g1\" gives \"gacha_id:g1;\" and an empty id still
    // gives \"gacha_id:;\". The other placements have no custom data at all, which differs from an
    // empty string.
    const std::vector<Case> cases{
        {VideoAdPlacement::Gacha("g1"), "shop/adwaterfall-gachavid", "gacha_id:g1;"},
        {VideoAdPlacement::Gacha(""), "shop/adwaterfall-gachavid", "gacha_id:;"},
        {VideoAdPlacement::LuckyWheel(), "shop/adwaterfall-luckywheel", std::nullopt},
        {VideoAdPlacement::Offerwall(), "user/adwaterfall-shopvideo", std::nullopt},
        {VideoAdPlacement::RewardedVideo(), "shop/adwaterfall-advidrewards", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.placement.Id(), c.id);
        EXPECT_EQ(c.placement.CustomData(), c.customData) << c.id;
    }
}

// The constructor taking two localized strings leaves the retry off; the one taking plain text
// lets the caller choose.
TEST(VideoAdErrors, ALocalizedMessageNeverOffersARetry) {
    EXPECT_FALSE(VideoAdError(LocalizedString(3), LocalizedString(4)).HasRetry());
    const VideoAdError retry(LocalizedString(3), "The video could not load.", true);
    EXPECT_TRUE(retry.HasRetry());
    EXPECT_EQ(retry.Message(), "The video could not load.");
    EXPECT_EQ(retry.Title(), LocalizedString(3));
}

TEST(UserIdentities, TheIdIsTheLocalUsersAndEmptyWithoutOne) {
    for (const bool withUser : {true, false}) {
        flatbuffers::FlatBufferBuilder builder;
        flatbuffers::Offset<fbs::user::User> user;
        // The user is written before the metadata table is begun, since FlatBuffers does not allow
        // one table to be built inside another.
        if (withUser)
            user = fbs::user::CreateUserDirect(builder, "u-42", "mara");
        fbs::user::UserSessionMetadataBuilder metadata(builder);
        if (withUser)
            metadata.add_local_user(user);
        builder.Finish(metadata.Finish());
        const UserIdentity identity(*flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(builder.GetBufferPointer()));
        EXPECT_EQ(identity.UserId(), withUser ? "u-42" : "");
    }
}

}  // namespace
}  // namespace ql
