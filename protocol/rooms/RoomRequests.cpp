/*
 * Writes the room service's requests and client events into a FlatBufferBuilder the caller owns,
 * and returns the offset of the finished table in it. Each method takes the same path: strings and
 * vectors first, then the generated Create function, since a FlatBufferBuilder cannot write a
 * string while a table is open. StringOrNone and Strings cover the optional and the list fields.
 * The methods keep nothing between calls, and Chat is the one that may decline to write anything.
 */
#include "protocol/rooms/RoomRequests.h"

#include <vector>

#include "base/Utf8.h"

namespace ql::rooms {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;

// A null offset makes the generated Create function leave the field out, so the reader sees it as
// absent. An engaged but empty text is still written and arrives as an empty string.
flatbuffers::Offset<flatbuffers::String> StringOrNone(Builder& builder,
                                                      const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

// The view needs to live only through the call, since CreateString copies the bytes into the
// builder.
flatbuffers::Offset<flatbuffers::String> StringOrNone(Builder& builder,
                                                      std::optional<std::string_view> text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

// Writes a vector of string offsets in the order given, duplicates included. An empty span still
// yields a vector, of length 0, so the field is present and empty rather than absent.
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> Strings(
    Builder& builder, std::span<const std::string> texts) {
    std::vector<flatbuffers::Offset<flatbuffers::String>> offsets;
    offsets.reserve(texts.size());
    // Every string must be finished before CreateVector starts, because a vector cannot stay open
    // while another object is written.
    for (const auto& text : texts)
        offsets.push_back(builder.CreateString(text));
    return builder.CreateVector(offsets);
}

}  // namespace

// Kind decides which field receives address.Value: the code name for CodeName, the owner id for
// Owner. For any other kind neither field is written and Value is not sent. The room id is written
// in each case, even when it is empty.
flatbuffers::Offset<room_fbs::ConnectRoomRequest> RoomRequests::Connect(Builder& builder,
                                                                        const JoinAddress& address,
                                                                        const JoinPreferences& preferences,
                                                                        const JoinOrigin& origin) {
    const auto roomId = builder.CreateString(address.RoomId);
    const auto codename = address.Kind == JoinAddressKind::CodeName
                              ? builder.CreateString(address.Value)
                              : flatbuffers::Offset<flatbuffers::String>();
    const auto ownerId = address.Kind == JoinAddressKind::Owner ? builder.CreateString(address.Value)
                                                                : flatbuffers::Offset<flatbuffers::String>();
    const auto destinationId = StringOrNone(builder, address.DestinationId);
    // Only the first language is sent: a list of "de" and "fr" sends "de", and an empty list sends
    // "en". The emptiness test must come first, as front() on an empty container is undefined.
    const auto language = builder.CreateString(
        preferences.ContentLanguages.empty() ? std::string_view("en") : preferences.ContentLanguages.front());
    const auto deeplink = StringOrNone(builder, origin.Deeplink);
    const auto inviteId = StringOrNone(builder, origin.ExperienceInviteId);
    const auto type = preferences.HiddenSpectator ? room_fbs::ConnectRoomType::Spectator
                                                  : room_fbs::ConnectRoomType::PlayerOrSpectator;
    // Arguments are matched by position and the string offsets share one type, so two swapped ones
    // would still compile and put text into the wrong fields.
    return room_fbs::CreateConnectRoomRequest(builder, roomId, codename, ownerId, destinationId, type,
                                              language, deeplink, inviteId, origin.AdminAccessOverride);
}

// The room type is fixed to Iso. Name and layout are always written, while the description, music,
// crew, language and subcategory are left out when unset.
flatbuffers::Offset<room_fbs::CreateRoomRequest> RoomRequests::CreateRoom(
    Builder& builder, const RoomSettings& settings, std::string_view layoutName,
    std::optional<std::string_view> crewId) {
    const auto name = builder.CreateString(settings.Name);
    const auto description = StringOrNone(builder, settings.Description);
    const auto layout = builder.CreateString(layoutName);
    const auto musicName = StringOrNone(builder, settings.MusicDisplayName);
    const auto musicUrl = StringOrNone(builder, settings.MusicUrl);
    const auto crew = StringOrNone(builder, crewId);
    const auto language = StringOrNone(builder, settings.ContentLanguage);
    const auto subcategory = StringOrNone(builder, settings.Subcategory);
    // The {} after the name holds the place of a parameter this request does not fill; removing it
    // would shift the arguments behind it.
    return room_fbs::CreateCreateRoomRequest(builder, fbs::room::RoomType::Iso, name, {}, description,
                                             settings.MaxCount, settings.AccessPolicy, layout, musicName,
                                             musicUrl, crew, language, subcategory, settings.AllowsSpectating,
                                             settings.Requires18Plus);
}

// Sends the settings as a whole, not as a difference from the earlier profile. A caller that
// changes one value must still fill in the others, such as the name, the maximum count and the
// access policy.
flatbuffers::Offset<room_fbs::UpdateRoomProfileRequest> RoomRequests::UpdateProfile(
    Builder& builder, std::string_view roomId, const RoomSettings& settings, bool isHome,
    std::optional<std::string_view> thumbnailFileKey, std::optional<std::string_view> imageFileKey) {
    const auto id = builder.CreateString(roomId);
    const auto name = builder.CreateString(settings.Name);
    const auto description = StringOrNone(builder, settings.Description);
    const auto musicName = StringOrNone(builder, settings.MusicDisplayName);
    const auto musicUrl = StringOrNone(builder, settings.MusicUrl);
    const auto language = StringOrNone(builder, settings.ContentLanguage);
    const auto subcategory = StringOrNone(builder, settings.Subcategory);
    const auto thumbnail = StringOrNone(builder, thumbnailFileKey);
    const auto image = StringOrNone(builder, imageFileKey);
    // The order is not that of CreateRoom: the unfilled parameter follows the access policy, and
    // the image key sits between the spectating and the 18-plus flags.
    return room_fbs::CreateUpdateRoomProfileRequest(
        builder, id, name, description, settings.MaxCount, settings.AccessPolicy, {}, musicName, musicUrl,
        language, subcategory, isHome, thumbnail, settings.AllowsSpectating, image, settings.Requires18Plus);
}

flatbuffers::Offset<room_fbs::GetRoomProfileRequest> RoomRequests::ProfileById(Builder& builder,
                                                                               std::string_view roomId) {
    // An argument is evaluated before the call begins, so the string is finished before the table
    // is opened. The code name is not passed and keeps its default.
    return room_fbs::CreateGetRoomProfileRequest(builder, builder.CreateString(roomId));
}

flatbuffers::Offset<room_fbs::GetRoomProfileRequest> RoomRequests::ProfileByCodeName(
    Builder& builder, std::string_view codeName) {
    // The code name is the parameter behind the id, so the id gets a string of its own here and
    // the field is present in the table, though empty.
    const auto empty = builder.CreateString("");
    const auto code = builder.CreateString(codeName);
    return room_fbs::CreateGetRoomProfileRequest(builder, empty, code);
}

// The cost kind is fixed to RoomBoostToken; the amount is passed on as given, 0 included.
flatbuffers::Offset<room_fbs::BoostRoomRequest> RoomRequests::Boost(Builder& builder, std::string_view roomId,
                                                                    std::string_view instanceId,
                                                                    uint32_t amount) {
    const auto id = builder.CreateString(roomId);
    const auto instance = builder.CreateString(instanceId);
    return room_fbs::CreateBoostRoomRequest(builder, id, room_fbs::BoostRoomRequestCost::RoomBoostToken,
                                            amount, instance);
}

// A nullopt result means there is nothing to send and the builder is untouched, so the caller must
// test it before wrapping the event.
std::optional<flatbuffers::Offset<room_fbs::VWChatEvent>> RoomRequests::Chat(
    Builder& builder, std::string_view instanceId, std::string_view localUserId, std::string_view text,
    std::optional<std::string_view> whisperTargetId) {
    // The test follows the trim, so " hi " is sent as "hi", while a text of blanks only becomes
    // empty and returns before the first write.
    const auto line = base::TrimWhiteSpace(text);
    if (line.empty())
        return std::nullopt;
    const auto message = builder.CreateString(line);
    const auto room = builder.CreateString(instanceId);
    const auto user = builder.CreateString(localUserId);
    // Without a target the field is left out; an engaged but empty target would still be written.
    const auto whisper = StringOrNone(builder, whisperTargetId);
    return room_fbs::CreateVWChatEvent(builder, message, room, user, false, room_fbs::ChatBubbleColor::Grey,
                                       whisper);
}

// localAvatarId fills the first and third arguments and emoteId the last two. One offset may serve
// several fields, because a table stores a reference to the string and not its bytes.
flatbuffers::Offset<room_fbs::AvatarEmoteEvent> RoomRequests::Emote(Builder& builder,
                                                                    std::string_view instanceId,
                                                                    std::string_view localAvatarId,
                                                                    std::string_view emoteId) {
    const auto avatar = builder.CreateString(localAvatarId);
    const auto room = builder.CreateString(instanceId);
    const auto emote = builder.CreateString(emoteId);
    // Equal strings are written once; the three fields share them.
    return room_fbs::CreateAvatarEmoteEvent(builder, avatar, room, avatar, emote, emote);
}

// The indicator must already be finished in this same builder: an offset is a position in the
// buffer it was written to and means nothing in another.
flatbuffers::Offset<room_fbs::SetIndicatorEvent> RoomRequests::SetIndicator(
    Builder& builder, std::string_view instanceId, std::string_view localUserId,
    flatbuffers::Offset<fbs::room::indicator::Indicator> indicator) {
    const auto entity = builder.CreateString(localUserId);
    const auto room = builder.CreateString(instanceId);
    return room_fbs::CreateSetIndicatorEvent(builder, indicator, entity, room);
}

flatbuffers::Offset<room_fbs::SetIdleAnimationRequest> RoomRequests::SetIdleAnimation(
    Builder& builder, std::string_view instanceId, std::optional<std::string_view> animation) {
    const auto room = builder.CreateString(instanceId);
    // Only nullopt selects "idle"; an engaged but empty name is sent as it is.
    const auto name = builder.CreateString(animation.value_or("idle"));
    return room_fbs::CreateSetIdleAnimationRequest(builder, room, name);
}

namespace voice = room_fbs::voice;
namespace tip_jar = room_fbs::tip_jar;

// RoomId identifies the room here, as in the other voice requests except ChangeMuteStatus, which
// takes InstanceId.
flatbuffers::Offset<voice::AcceptSpeakerRequest> RoomRequests::AcceptSpeaker(Builder& builder,
                                                                             const RoomIds& room) {
    return voice::CreateAcceptSpeakerRequest(builder, builder.CreateString(room.RoomId));
}

flatbuffers::Offset<voice::AddVoiceTimeRequest> RoomRequests::AddVoiceTime(Builder& builder,
                                                                           const RoomIds& room) {
    return voice::CreateAddVoiceTimeRequest(builder, builder.CreateString(room.RoomId));
}

flatbuffers::Offset<voice::InviteSpeakerRequest> RoomRequests::InviteSpeaker(Builder& builder,
                                                                             const RoomIds& room,
                                                                             std::string_view userId) {
    // Keeping this write in its own statement fixes the layout. C++ leaves the evaluation order of
    // arguments open, so two CreateString calls in one argument list could write their strings in
    // either order.
    const auto id = builder.CreateString(room.RoomId);
    return voice::CreateInviteSpeakerRequest(builder, id, builder.CreateString(userId));
}

flatbuffers::Offset<voice::RemoveSpeakerRequest> RoomRequests::RemoveSpeaker(Builder& builder,
                                                                             const RoomIds& room,
                                                                             std::string_view userId) {
    const auto id = builder.CreateString(room.RoomId);
    return voice::CreateRemoveSpeakerRequest(builder, id, builder.CreateString(userId));
}

// Takes InstanceId, where the other voice requests take RoomId. Both flags go together as the full
// state, so to change one the caller must also pass the present value of the other.
flatbuffers::Offset<voice::ChangeMuteStatusRequest> RoomRequests::ChangeMuteStatus(
    Builder& builder, const RoomIds& room, std::string_view localUserId, bool muted, bool deafened) {
    const auto instance = builder.CreateString(room.InstanceId);
    const auto user = builder.CreateString(localUserId);
    return voice::CreateChangeMuteStatusRequest(builder, instance, user, muted, deafened);
}

flatbuffers::Offset<voice::EndVoiceTimeRequest> RoomRequests::EndVoiceTime(Builder& builder,
                                                                           const RoomIds& room) {
    return voice::CreateEndVoiceTimeRequest(builder, builder.CreateString(room.RoomId));
}

// The jar id comes before the room id, the reverse of the speaker requests with their room id
// first. Both are string offsets, so a swap would compile unnoticed.
flatbuffers::Offset<tip_jar::GetTipJarRequest> RoomRequests::GetTipJar(Builder& builder, const RoomIds& room,
                                                                       std::string_view tipJarId) {
    const auto jar = builder.CreateString(tipJarId);
    return tip_jar::CreateGetTipJarRequest(builder, jar, builder.CreateString(room.RoomId));
}

flatbuffers::Offset<tip_jar::ClaimTipJarRequest> RoomRequests::ClaimTipJar(Builder& builder,
                                                                           const RoomIds& room,
                                                                           std::string_view tipJarId) {
    // The jar is written first and passed first, in the same order as in GetTipJar.
    const auto jar = builder.CreateString(tipJarId);
    return tip_jar::CreateClaimTipJarRequest(builder, jar, builder.CreateString(room.RoomId));
}

flatbuffers::Offset<tip_jar::GetRecentTipsRequest> RoomRequests::RecentTips(Builder& builder,
                                                                            const RoomIds& room,
                                                                            uint32_t page) {
    // The page number goes out unchanged; no range is checked here or in TopTippers.
    return tip_jar::CreateGetRecentTipsRequest(builder, builder.CreateString(room.RoomId), page);
}

flatbuffers::Offset<tip_jar::GetTopTippersRequest> RoomRequests::TopTippers(Builder& builder,
                                                                            const RoomIds& room,
                                                                            uint32_t page) {
    return tip_jar::CreateGetTopTippersRequest(builder, builder.CreateString(room.RoomId), page);
}

flatbuffers::Offset<tip_jar::DeleteRecentTipMessageRequest> RoomRequests::DeleteRecentTipMessage(
    Builder& builder, const RoomIds& room, std::string_view recentTipId) {
    // The tip's own id leads and the room id follows, as with the jar requests above.
    const auto tip = builder.CreateString(recentTipId);
    return tip_jar::CreateDeleteRecentTipMessageRequest(builder, tip, builder.CreateString(room.RoomId));
}

// Both lists are written even when empty, while the placement id and the search text are left out
// when unset. With languages "de" and "en", no filters and no search, the request carries a vector
// of two, a vector of none and no text field.
flatbuffers::Offset<room_fbs::GetDirectoryRequest> RoomRequests::Directory(
    Builder& builder, room_fbs::RoomDirectoryPlacement placement, std::optional<std::string_view> placementId,
    std::span<const std::string> contentLanguages, std::span<const std::string> filters,
    std::optional<std::string_view> search) {
    const auto id = StringOrNone(builder, placementId);
    const auto languages = Strings(builder, contentLanguages);
    const auto keys = Strings(builder, filters);
    const auto text = StringOrNone(builder, search);
    return room_fbs::CreateGetDirectoryRequest(builder, placement, id, languages, keys, text);
}

}  // namespace ql::rooms
