/*
 * Checks the generated protocol models from both sides, reading and writing, together with the
 * choice of an asset version. The AssetVersions tests build small AssetInfo buffers in memory and
 * compare the chosen version. The fixture tests load recorded bytes, open them through
 * VerifiedBuffer and read them with the generated accessors, with attention to what absent fields
 * give. The write tests build tables and look at the vtable to see which fields were stored, and
 * expect an exception when a required field is missing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ProtocolTestSupport.h"
#include "protocol/AssetVersions.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

// One asset version to offer to Choose; the expected results in ChoiceRules are the `version` of
// the winning entry, or 0.
struct Entry {
    uint32_t version;
    uint32_t format;
};

// Packs the entries, in the order given, into a finished AssetInfo and returns what Choose makes
// of it. The version tables must exist before the AssetInfo that refers to them. The root points
// into the builder's memory, which is fine here because the result is a plain number that outlives
// the builder.
uint32_t ChooseFrom(const std::vector<Entry>& entries, int minimumFormat) {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::asset::AssetVersion>> versions;
    for (const auto& e : entries) {
        versions.push_back(fbs::asset::CreateAssetVersion(builder, e.version, e.format));
    }
    builder.Finish(fbs::asset::CreateAssetInfoDirect(builder, &versions));
    return AssetVersions::Choose(flatbuffers::GetRoot<fbs::asset::AssetInfo>(builder.GetBufferPointer()),
                                 minimumFormat);
}

// The cases in ChoiceRules take 4 as the client's format, so a new schema default means revising
// them as well as this number.
TEST(AssetVersionTest, ClientFormatComesFromTheSchemaDefault) {
    EXPECT_EQ(AssetVersions::SerializationFormat(), 4);
}

// The rule under test: of the entries whose format lies between the minimum and the client's 4,
// take the highest format, and on a tie the first entry. With {12, 5}, {11, 4}, {10, 3} and
// minimum 2, version 12 is dropped because 5 is above 4, then format 4 beats 3, which leaves 11.
// If nothing fits, the result is 0.
TEST(AssetVersionTest, ChoiceRules) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int minimum;
        uint32_t expected;
    };
    const Case cases[] = {
        {"highest usable format", {{10, 3}, {11, 4}}, 4, 11},
        {"format above the client's is skipped", {{11, 4}, {12, 5}}, 4, 11},
        {"first entry of a format wins", {{7, 4}, {9, 4}}, 4, 7},
        {"order does not matter", {{12, 5}, {11, 4}, {10, 3}}, 2, 11},
        {"clothing accepts format 2", {{5, 2}}, AssetVersions::ClothingMinimumFormat, 5},
        {"characters need format 4", {{5, 2}}, AssetVersions::CharacterMinimumFormat, 0},
        {"no entries", {}, 2, 0},
        {"only formats above the client's", {{3, 6}}, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseFrom(c.entries, c.minimum), c.expected) << c.name;
    }
    // A missing AssetInfo gives the same 0 as one with an empty list, so callers may pass the
    // accessor's result on without a null check.
    EXPECT_EQ(AssetVersions::Choose(nullptr, 2), 0u);
}

TEST(DescriptorFixtureTest, ClothingAndCharacterDescriptorsThroughTheUnion) {
    const auto clothingBytes = test::LoadFixture("descriptor_clothing.bin");
    const auto clothing = VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(clothingBytes, "descriptor");
    // The typed accessor compares the union's tag and returns null for another member, so it has
    // to be asserted before it is dereferenced.
    const auto* shirt = clothing->descriptor_as_clothing_ClothingDescriptor();
    ASSERT_NE(shirt, nullptr);
    EXPECT_EQ(shirt->id()->str(), "shirt_1");
    EXPECT_EQ(shirt->type(), fbs::clothing::ClothingType::Shirt);
    EXPECT_EQ(shirt->gender(), fbs::user::Gender::Unknown);
    EXPECT_EQ(shirt->character_id(), nullptr);
    EXPECT_EQ(shirt->front_skin_attachments()->Get(0)->attachment_name()->str(), "");
    EXPECT_EQ(shirt->front_skin_attachments()->Get(0)->slot_name()->str(), "torso");
    EXPECT_EQ(AssetVersions::Choose(shirt->asset(), AssetVersions::ClothingMinimumFormat), 11u);

    const auto characterBytes = test::LoadFixture("descriptor_character.bin");
    const auto character = VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(characterBytes, "descriptor");
    // Pins the tag's number as sent in the buffer. Reordering the union in the schema would change
    // the generated enum and accessors together, and only a literal number shows that old buffers
    // no longer match.
    EXPECT_EQ(static_cast<int>(character->descriptor_type()), 7);
    const auto* cat = character->descriptor_as_character_CharacterDescriptor();
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->skeleton_type(), fbs::character::SkeletonType::Character);
    EXPECT_EQ(cat->shop_attributes(), nullptr);
    // 0 is the "no usable version" result from ChoiceRules, not a version number.
    EXPECT_EQ(AssetVersions::Choose(cat->asset(), AssetVersions::CharacterMinimumFormat), 0u);
}

// Each entry of the table is a byte array holding a finished buffer with its own root. Opening the
// outer table checks only that the bytes lie within it, so the inner bytes need an Open of their
// own before they are read.
TEST(DescriptorFixtureTest, BuiltInEmoteTableEntriesAreBuffersOfTheirOwn) {
    const auto bytes = test::LoadFixture("emote_table.bin");
    const auto table = VerifiedBuffer<fbs::misc::UBytesArray>::Open(bytes, "emote table");
    ASSERT_EQ(table->content()->size(), 1u);
    const auto emote =
        VerifiedBuffer<fbs::emote::EmoteDescriptor>::Open(table->content()->Get(0)->content(), "emote");
    EXPECT_EQ(emote->id()->str(), "wave");
    EXPECT_EQ(emote->name()->str(), "Wave");
    EXPECT_EQ(emote->shop_attributes(), nullptr);
    EXPECT_EQ(AssetVersions::Choose(emote->asset(), AssetVersions::EmoteMinimumFormat), 0u);

    const auto emptyBytes = test::LoadFixture("empty_table.bin");
    // A table without entries may leave out the vector altogether: content() is then null, not a
    // vector of size 0, and must be checked before size() is called.
    EXPECT_EQ(VerifiedBuffer<fbs::misc::UBytesArray>::Open(emptyBytes, "table")->content(), nullptr);
}

// An absent scalar or enum reads as its schema default, while an absent string, vector or table
// reads as null. A reader therefore cannot tell a default from a value that was left out: the
// minimal user simply reads as Banned, with 0 for last_active_in.
TEST(ModelFixtureTest, AbsentFieldsReadAsTheirDefaults) {
    const auto userBytes = test::LoadFixture("user_minimal.bin");
    const auto user = VerifiedBuffer<fbs::user::User>::Open(userBytes, "user");
    EXPECT_EQ(user->privilege(), fbs::user::Privilege::Banned);
    EXPECT_EQ(user->gender(), fbs::user::Gender::Unknown);
    EXPECT_EQ(user->badge(), fbs::user::UserBadge::NONE);
    EXPECT_EQ(user->last_active_in(), 0);
    EXPECT_EQ(user->outfit(), nullptr);
    EXPECT_EQ(user->pet(), nullptr);
    EXPECT_EQ(user->profile_background(), nullptr);

    const auto settingBytes = test::LoadFixture("notification_setting.bin");
    const auto setting = VerifiedBuffer<fbs::user::NotificationSettingV2>::Open(settingBytes, "setting");
    EXPECT_EQ(setting->value(), fbs::user::NotificationSettingValue::Off);
    // A bit mask of NotificationSettingValue, unlike value(), which is compared with a single one.
    // Off has a bit of its own here, so it is tested like the others and is not the same as an
    // empty mask.
    const auto allowed = setting->allowed_values();
    EXPECT_TRUE(allowed & static_cast<uint32_t>(fbs::user::NotificationSettingValue::Off));
    EXPECT_TRUE(allowed & static_cast<uint32_t>(fbs::user::NotificationSettingValue::On));
    EXPECT_FALSE(allowed & static_cast<uint32_t>(fbs::user::NotificationSettingValue::FromFollows));

    const auto colorBytes = test::LoadFixture("color_opaque_red.bin");
    const auto color = VerifiedBuffer<fbs::misc::Color>::Open(colorBytes, "color");
    EXPECT_EQ(color->r(), 255);
    EXPECT_EQ(color->a(), 0);

    const auto registrationBytes = test::LoadFixture("registration_phone_only.bin");
    const auto registration =
        VerifiedBuffer<fbs::user::RegistrationStatus>::Open(registrationBytes, "status");
    EXPECT_EQ(registration->phone_number()->str(), "+15550100");
    EXPECT_EQ(registration->email(), nullptr);
    EXPECT_FALSE(registration->has_password());
    EXPECT_EQ(registration->facebook_name(), nullptr);
    EXPECT_EQ(registration->google_name(), nullptr);

    const auto deletionBytes = test::LoadFixture("account_deletion.bin");
    const auto deletion = VerifiedBuffer<fbs::user::AccountDeletion>::Open(deletionBytes, "deletion");
    EXPECT_EQ(deletion->state(), fbs::user::AccountDeletionState::Started);
    EXPECT_EQ(deletion->deleted_in(), 86400u);
}

// character_bound defaults to true, so the first item reads as bound and an unbound item has to
// carry an explicit false. DefaultsAreNotWritten checks the writing side of this.
TEST(ModelFixtureTest, PetInventoryItemsAreBoundUnlessSaidOtherwise) {
    const auto bytes = test::LoadFixture("pet.bin");
    const auto pet = VerifiedBuffer<fbs::character::CharacterEntity>::Open(bytes, "pet");
    EXPECT_EQ(pet->behavior_type(), fbs::character::AnyBehavior::FollowOwnerBehavior);
    const auto* info = pet->character_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name()->str(), "Tom");
    EXPECT_EQ(info->traits()->entities()->size(), 2u);
    EXPECT_EQ(info->equipped(), nullptr);
    ASSERT_EQ(info->inventory()->size(), 2u);
    EXPECT_TRUE(info->inventory()->Get(0)->character_bound());
    EXPECT_FALSE(info->inventory()->Get(1)->character_bound());
    // The palette index is signed, and a negative value must come through unchanged.
    EXPECT_EQ(info->inventory()->Get(1)->active_palette(), -2);
}

// The builder skips a scalar equal to its schema default, so HasField is false although the
// accessor still returns the value. Vectors follow another rule: an empty one is stored when it is
// passed, and only a null pointer leaves the field out.
TEST(ModelWriteTest, DefaultsAreNotWritten) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(
        fbs::entity::CreateRenderStateDirect(builder, "default", fbs::geometry::IsoDirection::FrontRight));
    const auto* state = flatbuffers::GetRoot<fbs::entity::RenderState>(builder.GetBufferPointer());
    EXPECT_FALSE(test::HasField(state, fbs::entity::RenderState::VT_ISO_DIRECTION));
    EXPECT_EQ(state->iso_direction(), fbs::geometry::IsoDirection::FrontRight);

    // Clear lets the builder be reused, but the next table overwrites the same memory, so `state`
    // must not be read after this point. The same holds for each later root.
    builder.Clear();
    builder.Finish(fbs::profileBackground::CreateProfileBackgroundDirect(builder, "bg-1", false));
    const auto* background =
        flatbuffers::GetRoot<fbs::profileBackground::ProfileBackground>(builder.GetBufferPointer());
    EXPECT_FALSE(test::HasField(background, fbs::profileBackground::ProfileBackground::VT_ACCOUNT_BOUND));
    EXPECT_FALSE(background->account_bound());

    builder.Clear();
    // 0 is the default, so the table is stored without its value field; a NullableInt that is
    // present but has no field still means 0.
    builder.Finish(fbs::misc::CreateNullableInt(builder, 0));
    const auto* nullable = flatbuffers::GetRoot<fbs::misc::NullableInt>(builder.GetBufferPointer());
    EXPECT_FALSE(test::HasField(nullable, fbs::misc::NullableInt::VT_VALUE));
    EXPECT_EQ(nullable->value(), 0);

    builder.Clear();
    const std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> none;
    // The nested list must be finished before the outfit that refers to it is started.
    const auto outfit = fbs::clothing::CreateClothingEntityListDirect(builder, &none);
    builder.Finish(fbs::user::CreateSavedOutfitDirect(builder, "outfit-1", outfit));
    const auto* saved = flatbuffers::GetRoot<fbs::user::SavedOutfit>(builder.GetBufferPointer());
    EXPECT_FALSE(test::HasField(saved, fbs::user::SavedOutfit::VT_PET));
    EXPECT_EQ(saved->outfit()->entities()->size(), 0u);

    builder.Clear();
    const std::vector<flatbuffers::Offset<flatbuffers::String>> noNumbers;
    builder.Finish(fbs::user::CreateContactDirect(builder, "contact-1", "Dee", &noNumbers));
    const auto* contact = flatbuffers::GetRoot<fbs::user::Contact>(builder.GetBufferPointer());
    ASSERT_NE(contact->phone_numbers(), nullptr);
    EXPECT_EQ(contact->phone_numbers()->size(), 0u);

    builder.Clear();
    // The reverse case: false differs from the default of true, so it has to be stored, or the
    // item would read back as bound.
    builder.Finish(fbs::character::CreateCharacterInventoryItemDirect(builder, "bow", 0, false, false));
    const auto* unbound =
        flatbuffers::GetRoot<fbs::character::CharacterInventoryItem>(builder.GetBufferPointer());
    EXPECT_TRUE(test::HasField(unbound, fbs::character::CharacterInventoryItem::VT_CHARACTER_BOUND));
    EXPECT_FALSE(unbound->character_bound());
}

// The generated Create functions check required fields once the table is ended. FlatBuffers
// reports a failure there through its assert; these cases expect it to arrive as
// FlatBufferCheckException, so that a faulty table stops the caller before it can be sent.
TEST(ModelWriteTest, TablesMissingRequiredFieldsCannotBeEnded) {
    using Build = std::function<void(flatbuffers::FlatBufferBuilder&)>;
    const std::pair<const char*, Build> cases[] = {
        {"outfit without its entity vector",
         [](flatbuffers::FlatBufferBuilder& b) { fbs::clothing::CreateClothingEntityList(b); }},
        {"pet without behaviour",
         [](flatbuffers::FlatBufferBuilder& b) { fbs::character::CreateCharacterEntityDirect(b, "cat"); }},
        {"rect without size",
         [](flatbuffers::FlatBufferBuilder& b) {
             // The origin is supplied so that the size is what this case lacks.
             const auto origin = fbs::geometry::CreateVec2(b, 1, 2);
             fbs::geometry::CreateRect(b, origin);
         }},
        {"render state without state",
         [](flatbuffers::FlatBufferBuilder& b) { fbs::entity::CreateRenderState(b); }},
        {"user without username",
         [](flatbuffers::FlatBufferBuilder& b) { fbs::user::CreateUserDirect(b, "u-1"); }},
        {"profile background without id",
         [](flatbuffers::FlatBufferBuilder& b) { fbs::profileBackground::CreateProfileBackground(b); }},
    };
    for (const auto& [name, build] : cases) {
        // A throw leaves the builder with an unfinished buffer, so each case starts with a new
        // one.
        flatbuffers::FlatBufferBuilder builder;
        EXPECT_THROW(build(builder), FlatBufferCheckException) << name;
    }
}

}  // namespace
}  // namespace ql
