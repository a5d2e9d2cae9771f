/*
 * Builds the wire buffers the user tests read and sets up the world those tests run in. The
 * writers turn a plain record into a FlatBuffers table, and the table functions finish it as a
 * root and hand back a copy of the bytes. SetUp starts the async runtime, the clock, the tweens
 * and the bound manager before it listens for signals, and TearDown takes them down again. The
 * listeners append to two lists in the order the signals arrive, and the query helpers filter
 * those lists by the address of the user.
 */
#include "tests/model/users/UserFixture.h"

#include <cstdio>

#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "core/tween/Tween.h"
#include "engine/ScriptableObject.h"
#include "model/users/UserManager.h"

namespace ql::test {

namespace {

// Lives outside the fixture because User takes the clock as a plain function with no object behind
// it. SetUp assigns it again, so a time set by one test does not reach the next.
base::DateTime g_now(2026, 12, 28, 7, 0, 30, base::DateTimeKind::Local);

flatbuffers::Offset<fbs::clothing::ClothingEntityList> WriteClothing(flatbuffers::FlatBufferBuilder& builder,
                                                                   const std::vector<std::string>& clothing) {
    std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> entities;
    for (const auto& id : clothing)
        entities.push_back(fbs::clothing::CreateClothingEntity(builder, builder.CreateString(id)));
    return fbs::clothing::CreateClothingEntityList(builder, builder.CreateVector(entities));
}

// An absent text gives the null offset, which the writers check before adding the field; an empty
// string is still written as a real string.
flatbuffers::Offset<flatbuffers::String> Optional(flatbuffers::FlatBufferBuilder& builder,
                                                  const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

flatbuffers::Offset<fbs::user::User> WriteUser(flatbuffers::FlatBufferBuilder& builder, const UserRecord& record) {
    // FlatBuffers cannot create a string, vector or table while another table is open, so the
    // children are all written before the UserBuilder starts.
    const auto id = builder.CreateString(record.Id);
    const auto name = Optional(builder, record.Name);
    const auto display = Optional(builder, record.DisplayName);
    const auto outfit = WriteClothing(builder, record.Clothing);
    flatbuffers::Offset<fbs::profileBackground::ProfileBackground> background;
    if (record.Background)
        background = fbs::profileBackground::CreateProfileBackground(builder, builder.CreateString(*record.Background));
    fbs::user::UserBuilder user(builder);
    user.add_id(id);
    if (!name.IsNull())
        user.add_username(name);
    if (!display.IsNull())
        user.add_display_name(display);
    user.add_outfit(outfit);
    user.add_privilege(record.Privilege);
    user.add_last_active_in(record.LastActiveIn);
    user.add_hide_online_status(record.HideOnlineStatus);
    user.add_gender(record.Gender);
    user.add_badge(record.Badge);
    user.add_is_bot(record.IsBot);
    if (!background.IsNull())
        user.add_profile_background(background);
    user.add_is_subscriber(record.IsSubscriber);
    user.add_is_age_verified_above_18(record.IsAgeVerifiedAbove18);
    return user.Finish();
}

Buffer UserTable(const UserRecord& record) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(WriteUser(builder, record));
    // The builder owns its memory and dies at the return, so the bytes are copied out.
    return {std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())};
}

Buffer StatusTable(const std::optional<UserRecord>& record) {
    flatbuffers::FlatBufferBuilder builder;
    // Stays null without a record, which yields a status whose user field is absent.
    flatbuffers::Offset<fbs::user::User> user;
    if (record)
        user = WriteUser(builder, *record);
    builder.Finish(fbs::user::CreateUserStatus(builder, user));
    return {std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())};
}

Buffer AvatarTable(const AvatarRecord& record) {
    flatbuffers::FlatBufferBuilder builder;
    const auto id = builder.CreateString(record.UserId);
    const auto name = Optional(builder, record.Name);
    const auto outfit = WriteClothing(builder, record.Clothing);
    fbs::avatar::AvatarBuilder avatar(builder);
    avatar.add_user_id(id);
    if (!name.IsNull())
        avatar.add_username(name);
    avatar.add_outfit(outfit);
    avatar.add_is_npc(record.IsNpc);
    avatar.add_is_speaker(record.IsSpeaker);
    avatar.add_is_muted(record.IsMuted);
    avatar.add_is_deafened(record.IsDeafened);
    avatar.add_is_blocked(record.IsBlocked);
    avatar.add_is_bot(record.IsBot);
    builder.Finish(avatar.Finish());
    return {std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())};
}

std::string IdOf(int n) {
    // Sixteen fixed characters, eight hex digits and the terminator make 25; IdOf(16) ends in
    // 00000010.
    char text[25];
    std::snprintf(text, sizeof text, "5f00000000000000%08x", n);
    return text;
}

void UserTest::SetUp() {
    Async::Load();
    g_now = base::DateTime(2026, 12, 28, 7, 0, 30, base::DateTimeKind::Local);
    User::SetClock(&UserTest::Now);
    User::SetSpeakingTimeout(1.0f);
    tweening::Tween::Reset();
    _manager = engine::ScriptableObject::CreateInstance<UserManager>();
    // Nothing here waits, so the bind has to be complete on return. If it is not, SetUp ends here
    // without adding the listeners, and gtest skips the test body but still calls TearDown.
    ASSERT_TRUE(_manager->BindAsync(nullptr).IsCompletedSuccessfully());
    Signal<>::AddListener<UserUpdated>({this, &UserTest::OnUserUpdated});
    Signal<>::AddListener<UserSpeakingChanged>({this, &UserTest::OnSpeakingChanged});
}

void UserTest::TearDown() {
    Signal<>::RemoveListener<UserUpdated>({this, &UserTest::OnUserUpdated});
    Signal<>::RemoveListener<UserSpeakingChanged>({this, &UserTest::OnSpeakingChanged});
    if (_manager)
        _manager->Unbind();
    _manager.reset();
    tweening::Tween::Reset();
    User::SetClock(nullptr);
    Async::Unload();
    ModuleInjector::ResetForTests();
}

void UserTest::SetNow(const base::DateTime& now) {
    g_now = now;
}

base::DateTime UserTest::Now() {
    return g_now;
}

std::vector<UserTest::Update> UserTest::UpdatesOf(const User& user) const {
    std::vector<Update> updates;
    for (const auto& update : _updates)
        if (update.Who == &user)
            updates.push_back(update);
    return updates;
}

std::vector<UserProperty> UserTest::Bits(const User& user) const {
    std::vector<UserProperty> bits;
    for (const auto& update : UpdatesOf(user))
        bits.push_back(update.Properties);
    return bits;
}

int UserTest::SpeakingChangesOf(const User& user) const {
    int count = 0;
    for (const auto* who : _speakingChanges)
        count += who == &user;
    return count;
}

// The seconds are per frame: Step(0.6f, 5) advances 3 s in five frames.
void UserTest::Step(float seconds, int frames) {
    for (int i = 0; i < frames; ++i)
        _engine.Step(seconds);
}

void UserTest::OnUserUpdated(const UserUpdated& signal) {
    EXPECT_NE(signal.Properties, UserProperty::None) << "an update is never announced without a bit";
    // The raw pointer does not keep the user alive, so recording has no effect on the manager's
    // weak cache. It identifies a user only while the test still holds that user.
    _updates.push_back({signal.User.get(), signal.Properties});
}

void UserTest::OnSpeakingChanged(const UserSpeakingChanged& signal) {
    _speakingChanges.push_back(signal.User.get());
}

}  // namespace ql::test
