/*
 * Serialises one device description into a caller's builder. Each present text becomes a string in
 * the buffer, and the collected offsets are then passed to the generated CreateClientMetadata,
 * whose result is valid only within that builder. Nothing is finished or released here, so the
 * caller can place the table in a larger message.
 */
#include "protocol/ClientMetadataValues.h"

#include "protocol/Networking_generated.h"

namespace ql {

namespace {

// Nullopt becomes a null offset, which the generated code skips; a value that is present but empty
// is still written, as a string of length 0.
flatbuffers::Offset<flatbuffers::String> Optional(flatbuffers::FlatBufferBuilder& builder,
                                                  const std::optional<std::string>& value) {
    return value ? builder.CreateString(*value) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

flatbuffers::Offset<fbs::networking::ClientMetadata> ClientMetadataValues::Write(
    flatbuffers::FlatBufferBuilder& builder) const {
    const auto os = builder.CreateString(Os);
    const auto osVersion = builder.CreateString(OsVersion);
    const auto deviceName = builder.CreateString(DeviceName);
    const auto deviceModel = builder.CreateString(DeviceModel);
    const auto unknown = builder.CreateString("<unknown>");
    const auto bundleId = builder.CreateString(BundleId);
    const auto vendorId = builder.CreateString(VendorId);
    const auto locale = builder.CreateString(Locale);
    const auto mobileCountryCode = Optional(builder, MobileCountryCode);
    const auto timezoneName = Optional(builder, TimezoneName);
    const auto countryCode = Optional(builder, CountryCode);
    const auto analyticsDeviceId = Optional(builder, AnalyticsDeviceId);
    const auto aid = Optional(builder, Aid);
    const auto gaid = Optional(builder, Gaid);
    const auto idfa = Optional(builder, Idfa);
    const auto idfv = Optional(builder, Idfv);
    const auto asid = Optional(builder, Asid);
    const auto storeCountryCode = Optional(builder, StoreCountryCode);
    const auto appVersion = Optional(builder, AppVersion);
    // The string offsets share one type, so two swapped arguments still compile and put a text
    // into the wrong field. The literal 0s are null offsets that hold the places of unwritten
    // fields.
    return fbs::networking::CreateClientMetadata(
        builder, os, osVersion, deviceName, deviceModel, unknown, unknown, bundleId, vendorId, locale, 0,
        mobileCountryCode, 0, UtcOffset, timezoneName, countryCode, 0, false, analyticsDeviceId, aid, gaid,
        idfa, idfv, asid, storeCountryCode, appVersion);
}

}  // namespace ql
