#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::networking {
struct ClientMetadata;
}  // namespace fbs::networking

namespace ql {

// The device and installation description sent with every login, account
// creation and metadata answer. The nine required texts are always written;
// an unknown optional value stays absent rather than becoming an empty text.
// A plain value.
struct ClientMetadataValues {
    std::string Os;
    std::string OsVersion;
    std::string DeviceName;
    std::string DeviceModel;
    std::string BundleId;
    std::string VendorId;
    std::string Locale;
    std::optional<std::string> MobileCountryCode;
    int32_t UtcOffset = 0;
    std::optional<std::string> TimezoneName;
    std::optional<std::string> CountryCode;
    std::optional<std::string> AnalyticsDeviceId;
    std::optional<std::string> Aid;
    std::optional<std::string> Gaid;
    std::optional<std::string> Idfa;
    std::optional<std::string> Idfv;
    std::optional<std::string> Asid;
    std::optional<std::string> StoreCountryCode;
    std::optional<std::string> AppVersion;

    // Creates every string first, then the table in one call. The model
    // identifier and the manufacturer are one shared "<unknown>" string; the
    // carrier, network code, advertising id and emulator flag are not written.
    flatbuffers::Offset<fbs::networking::ClientMetadata> Write(flatbuffers::FlatBufferBuilder& builder) const;
};

}  // namespace ql
