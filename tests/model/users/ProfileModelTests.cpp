// Poses, social links and the profile settings the profile editor compares
// to decide whether there is anything to save.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/users/Pose.h"
#include "model/users/ProfileSettings.h"
#include "model/users/SocialLink.h"

namespace ql {
namespace {

using LinkType = fbs::user::SocialLinkType;
using Privacy = fbs::user::PrivacySetting;

// Finishes the buffer and returns a view into the builder's own memory, so the builder must
// outlive the reference and must not be cleared or reused while it is read.
template <class T>
const T& Finished(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<T> offset) {
    builder.Finish(offset);
    return *flatbuffers::GetRoot<T>(builder.GetBufferPointer());
}

TEST(SocialLinkTest, WritesAndReadsBackTheSameLink) {
    // Covers text, an empty string and no value, because the last two are easily merged on the
    // wire and must come back distinct.
    for (const auto& value : {std::optional<std::string>("ann.draws"), std::optional<std::string>(""),
                              std::optional<std::string>()}) {
        const SocialLink link(value, LinkType::Discord);
        flatbuffers::FlatBufferBuilder builder;
        const auto& table = Finished(builder, link.Serialize(builder));
        EXPECT_EQ(table.type(), LinkType::Discord);
        // A none value is an absent field, not an empty string.
        EXPECT_EQ(table.value() != nullptr, value.has_value());
        const SocialLink back(table);
        EXPECT_EQ(back, link) << value.value_or("(none)");
        // Equal links must hash alike, or lookups in unordered containers would miss them.
        EXPECT_EQ(std::hash<SocialLink>()(back), std::hash<SocialLink>()(link));
    }
}

// Values are compared exactly, letter case included, and an empty value differs from none.
// ProfileSettings is more lenient about links that carry no value.
TEST(SocialLinkTest, EqualityNeedsTheSameValueAndType) {
    const SocialLink link("ann", LinkType::Instagram);
    EXPECT_EQ(link, SocialLink("ann", LinkType::Instagram));
    EXPECT_NE(link, SocialLink("Ann", LinkType::Instagram));
    EXPECT_NE(link, SocialLink("ann", LinkType::Snapchat));
    EXPECT_NE(SocialLink("", LinkType::Instagram), SocialLink(std::nullopt, LinkType::Instagram));
}

TEST(PoseTest, WritesAndReadsBackTheSamePose) {
    const Pose pose("emote-wave", 0.75f, Pose::Direction::BackLeft);
    flatbuffers::FlatBufferBuilder builder;
    const auto& table = Finished(builder, pose.Serialize(builder));
    // A missing string field reads as null, so this stops the test before str() would dereference
    // it.
    ASSERT_NE(table.animation_id(), nullptr);
    EXPECT_EQ(table.animation_id()->str(), "emote-wave");
    const Pose back(table);
    EXPECT_EQ(back.AnimationId(), "emote-wave");
    EXPECT_FLOAT_EQ(back.FrameTime(), 0.75f);
    EXPECT_EQ(back.FaceDirection(), Pose::Direction::BackLeft);
}

// Turns each link into "type:value" with the numeric type, so TikTok's "d" becomes "2:d". Order,
// duplicates and missing values stay visible, whereas comparing the settings themselves would hide
// reordered or repeated links.
std::vector<std::string> Describe(const ProfileSettings& settings) {
    std::vector<std::string> links;
    for (const auto& link : settings.SocialLinks())
        links.push_back(std::to_string(static_cast<int>(link.GetType())) + ":" + link.Value().value_or("(none)"));
    return links;
}

ProfileSettings WithLinks(std::vector<SocialLink> links) {
    return ProfileSettings().UpdateSocialLinks(std::move(links));
}

TEST(ProfileSettingsTest, UpdateSocialLinkReplacesTheFirstOfItsTypeOrAppends) {
    // TikTok appears twice so that replacing the first match can be told from replacing both.
    // Updating it to "d" changes only the front entry and leaves "2:c", while Twitter, which has
    // no entry, goes to the end as "3:f".
    const auto loaded = WithLinks({{"a", LinkType::TikTok}, {"b", LinkType::Instagram}, {"c", LinkType::TikTok}});
    const struct {
        SocialLink link;
        std::vector<std::string> expected;
    } cases[] = {
        {{"d", LinkType::TikTok}, {"2:d", "0:b", "2:c"}},
        {{"e", LinkType::Instagram}, {"2:a", "0:e", "2:c"}},
        {{"f", LinkType::Twitter}, {"2:a", "0:b", "2:c", "3:f"}},
    };
    for (const auto& c : cases) {
        const auto updated = loaded.UpdateSocialLink(c.link);
        EXPECT_EQ(Describe(updated), c.expected);
        // The update returns a copy, so the source must still hold its three links, and the next
        // case starts from the same list.
        EXPECT_EQ(Describe(loaded), (std::vector<std::string>{"2:a", "0:b", "2:c"}));
    }
}

TEST(ProfileSettingsTest, EachUpdateChangesOneFieldOfACopy) {
    const auto loaded = ProfileSettings()
                            .UpdateBio("hello")
                            .UpdateDisplayName("Ann")
                            .UpdateOnlinePrivacy(Privacy::Friends)
                            .UpdateRoomPrivacy(Privacy::Nobody);
    // The second call works on the copy returned by the first, so edited carries both changes and
    // loaded neither.
    const auto edited = loaded.UpdateHideCountry(true).UpdateHideWishlist(true);
    EXPECT_FALSE(loaded.HideCountry());
    EXPECT_FALSE(loaded.HideWishlist());
    EXPECT_TRUE(edited.HideCountry());
    EXPECT_TRUE(edited.HideWishlist());
    EXPECT_EQ(edited.Bio(), "hello");
    EXPECT_EQ(edited.DisplayName(), "Ann");
    EXPECT_EQ(edited.OnlinePrivacy(), Privacy::Friends);
    EXPECT_EQ(edited.RoomPrivacy(), Privacy::Nobody);
    EXPECT_EQ(loaded.Clone(), loaded);
}

// Links are matched by type, not position, and only the first of a type counts. A type whose link
// has an empty value or none is equal to a type with no link at all. The other fields are compared
// directly.
TEST(ProfileSettingsTest, EqualityCountsWhatTheUserSees) {
    const auto loaded = ProfileSettings()
                            .UpdateBio("hello")
                            .UpdateDisplayName("Ann")
                            .UpdateSocialLinks({{"ann", LinkType::Instagram}, {"ann_s", LinkType::Snapchat}});
    // Loaded has "ann" for Instagram and "ann_s" for Snapchat. Adding an empty Discord link leaves
    // the settings equal, since loaded shows nothing for Discord either. Emptying Snapchat does
    // not, because "ann_s" is lost. A second Instagram link, "other", is ignored as "ann" comes
    // before it.
    const struct {
        const char* name;
        ProfileSettings edited;
        bool equal;
    } cases[] = {
        {"unchanged", loaded.Clone(), true},
        {"an added link without a value", loaded.UpdateSocialLink({"", LinkType::Discord}), true},
        {"an added link of none", loaded.UpdateSocialLink({std::nullopt, LinkType::Twitter}), true},
        {"links reordered",
         loaded.UpdateSocialLinks({{"ann_s", LinkType::Snapchat}, {"ann", LinkType::Instagram}}), true},
        {"a later link of a type present",
         loaded.UpdateSocialLinks(
             {{"ann", LinkType::Instagram}, {"ann_s", LinkType::Snapchat}, {"other", LinkType::Instagram}}),
         true},
        {"a link emptied", loaded.UpdateSocialLink({"", LinkType::Snapchat}), false},
        {"a link removed", loaded.UpdateSocialLinks({{"ann", LinkType::Instagram}}), false},
        {"a value in other letter case", loaded.UpdateSocialLink({"Ann", LinkType::Instagram}), false},
        {"a new link with a value", loaded.UpdateSocialLink({"ann#1", LinkType::Discord}), false},
        {"the bio", loaded.UpdateBio("hello!"), false},
        {"no bio", loaded.UpdateBio(std::nullopt), false},
        {"the display name", loaded.UpdateDisplayName("ann"), false},
        {"the newsfeed", loaded.UpdateHideNewsfeed(true), false},
        {"the online privacy", loaded.UpdateOnlinePrivacy(Privacy::Nobody), false},
        {"the room privacy", loaded.UpdateRoomPrivacy(Privacy::Friends), false},
        {"the country", loaded.UpdateHideCountry(true), false},
        {"the badge", loaded.UpdateHideQuillmarPlusBadge(true), false},
        {"the wishlist", loaded.UpdateHideWishlist(true), false},
    };
    for (const auto& c : cases) {
        // The operator is called directly so that one table can hold equal and unequal cases.
        EXPECT_EQ(c.edited == loaded, c.equal) << c.name;
        // Swapping the sides catches a comparison that walks the links of one side only. Such a
        // check could miss the removed Snapchat link in one direction and the added Discord link
        // in the other.
        EXPECT_EQ(loaded == c.edited, c.equal) << c.name << " (other way round)";
    }
    // No bio and no display name are values of their own, apart from empty.
    EXPECT_NE(ProfileSettings().UpdateBio(""), ProfileSettings());
    // Default settings have no display name, so setting an empty one is a change, unlike adding a
    // link with an empty value.
    EXPECT_NE(ProfileSettings().UpdateDisplayName(""), ProfileSettings());
}

}  // namespace
}  // namespace ql
