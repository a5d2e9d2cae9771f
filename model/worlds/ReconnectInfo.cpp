/*
 * Keeps a place the user can be taken back to, made of an address, a picture and a name, and
 * converts it to JSON for the settings and to the loading screen's values. UpdateWith merges newer
 * details into a record without letting blanks erase what is known. Reading is lenient with
 * missing text but strict with the address: its two enumerations must be whole numbers with a
 * known value, or the record is refused.
 */
#include "model/worlds/ReconnectInfo.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/Settings.h"
#include "app/SettingsJson.h"
#include "app/commands/RoomAddress.h"
#include "base/Exceptions.h"
#include "model/worlds/LoadingInfo.h"
#include "model/worlds/ReconnectInfoSetting.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using Json = nlohmann::json;
using OptionalString = std::optional<std::string>;

// Empty text counts as missing, both when merging and when deciding whether there is enough to
// show.
bool IsPresent(const OptionalString& text) {
    return text && !text->empty();
}

// None is written as null and an empty string as an empty string, so TextAt can tell them apart
// again.
Json Text(const OptionalString& text) {
    return text ? Json(*text) : Json(nullptr);
}

// A missing member reads as none, so a record written before a field
// existed still reads.
OptionalString TextAt(const Json& json, const char* name) {
    const auto found = json.find(name);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    // A value of another kind, such as a number, is not read as none: get throws the JSON
    // library's own type error.
    return found->get<std::string>();
}

// A whole number of a stored enumeration; anything else is a broken record.
int64_t NumberAt(const Json& json, const char* name) {
    const auto found = json.find(name);
    // A number stored with a fraction part, even 1.0, is a float to the library and is refused.
    if (found == json.end() || !found->is_number_integer())
        throw base::FormatException(std::string("A stored room address has no whole number as its ") + name +
                                    ".");
    // A number above INT64_MAX would wrap when converted: 18446744073709551615 would come out as
    // -1. Held at INT64_MAX instead, it stays a large number for the callers to compare.
    return found->is_number_unsigned() && found->get<uint64_t>() > INT64_MAX ? INT64_MAX
                                                                             : found->get<int64_t>();
}

// Compares against the listed values instead of casting, so an unknown number cannot become an
// address type. A new type must be added to this list before stored records can use it.
RoomAddressType AddressTypeFrom(const Json& json) {
    const int64_t value = NumberAt(json, "Type");
    for (const auto type : {RoomAddressType::UserId, RoomAddressType::RoomId, RoomAddressType::CodeName})
        if (value == static_cast<int64_t>(type))
            return type;
    throw base::FormatException("A stored room address has the unknown type " + std::to_string(value) + ".");
}

// The same check for room types, and the same rule: a type not listed here can be written but not
// read back.
fbs::room::RoomType RoomTypeFrom(const Json& json) {
    using fbs::room::RoomType;
    const int64_t value = NumberAt(json, "RoomType");
    for (const auto type : {RoomType::Iso, RoomType::Quillmar, RoomType::ThreeD, RoomType::ThreeDPrivate})
        if (value == static_cast<int64_t>(type))
            return type;
    throw base::FormatException("A stored room address has the unknown room type " + std::to_string(value) +
                                ".");
}

// The member names must match those read in AddressFromJson. The enumerations are stored as
// numbers, so renumbering them would change the meaning of records already saved.
Json AddressToJson(const RoomAddress& address) {
    return Json{{"Value", Text(address.Value())},
                {"Type", static_cast<int32_t>(address.Type())},
                {"RoomType", static_cast<int32_t>(address.RoomType())},
                {"Name", Text(address.Name())},
                {"InstanceId", Text(address.InstanceId())},
                {"DestinationId", Text(address.DestinationId())},
                {"RawRoomId", Text(address.RawRoomId())}};
}

std::shared_ptr<RoomAddress> AddressFromJson(const Json& json) {
    if (!json.is_object())
        throw base::FormatException("A stored room address is not a JSON object.");
    // Every field as it was written: the constructors that derive the raw id
    // would lose a code name's raw id.
    return std::make_shared<RoomAddress>(TextAt(json, "Value"), AddressTypeFrom(json), RoomTypeFrom(json),
                                         TextAt(json, "Name"), TextAt(json, "InstanceId"),
                                         TextAt(json, "DestinationId"), TextAt(json, "RawRoomId"));
}

}  // namespace

ReconnectInfo::ReconnectInfo(OptionalString thumbnailUrl, std::shared_ptr<RoomAddress> address,
                             OptionalString roomName)
    : ThumbnailUrl(std::move(thumbnailUrl)), Address(std::move(address)), RoomName(std::move(roomName)) {}

// The small icon becomes the thumbnail; the large picture is not consulted. The class is written
// with its namespace because, inside ReconnectInfo, the plain name means the member function.
ReconnectInfo::ReconnectInfo(const ql::LoadingInfo& loading, std::shared_ptr<RoomAddress> address)
    : ThumbnailUrl(loading.IconUrl()), Address(std::move(address)), RoomName(loading.Name()) {}

// Each detail is replaced only by one that is really there. With an empty thumbnail and the image
// "a.png", "a.png" is stored; with both empty, the old thumbnail stays. A null address or a blank
// name likewise keeps the old one. Returns the record itself so calls can be chained.
ReconnectInfo& ReconnectInfo::UpdateWith(std::shared_ptr<RoomAddress> address,
                                         const OptionalString& thumbnailUrl, const OptionalString& imageUrl,
                                         const OptionalString& name) {
    if (IsPresent(thumbnailUrl))
        ThumbnailUrl = thumbnailUrl;
    else if (IsPresent(imageUrl))
        ThumbnailUrl = imageUrl;
    if (address)
        Address = std::move(address);
    if (IsPresent(name))
        RoomName = name;
    return *this;
}

// Null means there is not enough to offer, since both a picture and an address are required. The
// name is optional and shows as empty when missing.
std::shared_ptr<LoadingInfo> ReconnectInfo::LoadingInfo() const {
    if (!IsPresent(ThumbnailUrl) || !Address)
        return nullptr;
    return std::make_shared<ql::LoadingInfo>(Address->Value(), *ThumbnailUrl, RoomName);
}

void to_json(Json& json, const ReconnectInfo& info) {
    // All three members are written even when they hold nothing, as null.
    json = Json{{"ThumbnailUrl", Text(info.ThumbnailUrl)},
                {"Address", info.Address ? AddressToJson(*info.Address) : Json(nullptr)},
                {"RoomName", Text(info.RoomName)}};
}

// Sets every field, so nothing of the record's earlier content survives a successful read.
void from_json(const Json& json, ReconnectInfo& info) {
    if (!json.is_object())
        throw base::FormatException("A stored reconnect offer is not a JSON object.");
    info.ThumbnailUrl = TextAt(json, "ThumbnailUrl");
    const auto address = json.find("Address");
    // A missing or null address is accepted as none, but one that is present and malformed makes
    // the whole read throw.
    info.Address = address == json.end() || address->is_null() ? nullptr : AddressFromJson(*address);
    info.RoomName = TextAt(json, "RoomName");
}

// Get and Set must use the same key, or a saved offer would not be found again.
std::optional<ReconnectInfo> ReconnectInfoSetting::Get() {
    return SettingsJson::Get<ReconnectInfo>(Settings::ReconnectInfoKey);
}

// None is passed on as it is, leaving SettingsJson to handle an offer that is no longer there.
void ReconnectInfoSetting::Set(const std::optional<ReconnectInfo>& value) {
    SettingsJson::Set<ReconnectInfo>(Settings::ReconnectInfoKey, value);
}

}  // namespace ql
