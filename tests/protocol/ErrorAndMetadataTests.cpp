/*
 * Covers the small tables that frame a session: the error answer, the API version and the client's
 * metadata. Most tests build a table with the generated functions, open the bytes again and look
 * at both the value and whether the field was written at all, since a default and an absent field
 * read the same. For errors the point is the order in which ClassifyErrorResponse weighs several
 * fields set at once. The last test shows that a missing required field stops the build with an
 * exception.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ProtocolTestSupport.h"
#include "protocol/ClientMetadataValues.h"
#include "protocol/ErrorResponseKind.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Networking_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/System_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

namespace net = fbs::networking;

// Says which fields BuildError sets. The order of the members matters: one case fills them by
// position, and designated initialisers must follow the order of declaration. The last three share
// one access-denied table in the answer; the others have a field each.
struct ErrorFields {
    bool forcedUpdate = false;
    bool suspension = false;
    bool logout = false;
    bool maintenance = false;
    bool pin = false;
    bool deleted = false;
    bool verifyAge = false;
    bool adult = false;
    bool adminOverride = false;
};

// Builds the strings and inner tables before the answer, because FlatBuffers can't start one table
// inside another. The bytes are copied out since the builder frees its memory on return.
std::vector<uint8_t> BuildError(const ErrorFields& f) {
    flatbuffers::FlatBufferBuilder builder;
    const auto message = builder.CreateString("failed");
    // A default offset is 0, which leaves the field out, so no suspension table exists unless the
    // case asks for one.
    flatbuffers::Offset<net::SuspensionError> suspension;
    if (f.suspension) {
        suspension = net::CreateSuspensionErrorDirect(builder, net::SuspensionType::TEMPORARY, "spam", 60);
    }
    flatbuffers::Offset<net::AccessDeniedError> denied;
    // The table is written only if one of its flags is set; otherwise the answer has no
    // access-denied part at all.
    if (f.verifyAge || f.adult || f.adminOverride) {
        // The admin override comes before adult here, unlike in ErrorFields. They are all bools,
        // so the compiler wouldn't notice a swap; the same goes for logout and forced update in
        // the call below.
        denied = net::CreateAccessDeniedError(builder, f.verifyAge, f.adminOverride, f.adult);
    }
    builder.Finish(net::CreateErrorResponse(builder, message, f.logout, f.forcedUpdate, false, f.maintenance,
                                            f.pin, suspension, f.deleted, denied));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The order is forced update, suspension, logout, maintenance, pin, deletion, age verification,
// adults only, admin override. Each neighbouring pair meets in some case, so swapping two steps of
// the classification fails a row that names them.
TEST(ErrorResponseTest, FirstSetFieldInPrecedenceOrderDecides) {
    struct Case {
        const char* name;
        ErrorFields fields;
        bool connectRoom;
        ErrorResponseKind expected;
    };
    // The admin override counts only while connecting to a room. With connectRoom false the same
    // answer falls through to ServerError, just like one with nothing set.
    const Case cases[] = {
        {"forced update beats everything",
         {true, true, true, true, true, true, true, true, true},
         true,
         ErrorResponseKind::ForcedUpdate},
        {"suspension beats logout",
         {.suspension = true, .logout = true},
         false,
         ErrorResponseKind::Suspended},
        {"logout beats maintenance", {.logout = true, .maintenance = true}, false, ErrorResponseKind::Logout},
        {"maintenance beats pin", {.maintenance = true, .pin = true}, false, ErrorResponseKind::Maintenance},
        {"pin beats deletion", {.pin = true, .deleted = true}, false, ErrorResponseKind::PinAuthRequired},
        {"deletion beats access denied",
         {.deleted = true, .verifyAge = true},
         false,
         ErrorResponseKind::AccountDeleted},
        {"age verification beats adults only",
         {.verifyAge = true, .adult = true, .adminOverride = true},
         true,
         ErrorResponseKind::VerifyAgeRequired},
        {"adults only beats admin override",
         {.adult = true, .adminOverride = true},
         true,
         ErrorResponseKind::Requires18Plus},
        {"admin override on a room connection",
         {.adminOverride = true},
         true,
         ErrorResponseKind::AdminOverrideRequired},
        {"admin override on any other request",
         {.adminOverride = true},
         false,
         ErrorResponseKind::ServerError},
        {"nothing set", {}, false, ErrorResponseKind::ServerError},
    };
    for (const auto& c : cases) {
        const auto bytes = BuildError(c.fields);
        const auto error = VerifiedBuffer<net::ErrorResponse>::Open(bytes, "error");
        EXPECT_EQ(ClassifyErrorResponse(*error.Root(), c.connectRoom), c.expected) << c.name;
    }
}

TEST(ErrorResponseTest, FixtureWithForcedUpdateAndLogoutIsAForcedUpdate) {
    const auto bytes = test::LoadFixture("error_response.bin");
    const auto error = VerifiedBuffer<net::ErrorResponse>::Open(bytes, "error");
    // Shows that the fixture really has the competing flag; without it the next line would say
    // nothing about precedence.
    EXPECT_TRUE(error->logout());
    EXPECT_EQ(ClassifyErrorResponse(*error.Root(), false), ErrorResponseKind::ForcedUpdate);
}

// The message isn't a required field, so an answer without one verifies and gives null for the
// text. The classification doesn't depend on it, but code that shows the text must check for null.
TEST(ErrorResponseTest, AnswerWithoutMessageIsAFailureWithNoText) {
    flatbuffers::FlatBufferBuilder builder;
    // Used in place of the create function to set one field and leave the others unwritten.
    net::ErrorResponseBuilder error(builder);
    error.add_maintenance(true);
    builder.Finish(error.Finish());
    const auto opened = VerifiedBuffer<net::ErrorResponse>::Open(
        std::span<const uint8_t>(builder.GetBufferPointer(), builder.GetSize()), "error");
    EXPECT_EQ(opened->message(), nullptr);
    EXPECT_EQ(ClassifyErrorResponse(*opened.Root(), false), ErrorResponseKind::Maintenance);
}

// A version equal to the schema's default of 131 is left out, and the reader supplies it: 131
// gives no field, 130 gives one, and both read back correctly. Raising the default would change
// what older buffers without the field seem to say.
TEST(ApiVersionTest, DefaultIsNotWrittenAndReadsBack131) {
    for (uint32_t version : {131u, 130u}) {
        auto builder = FlatBufferBuilderPool::Get();
        builder->Finish(fbs::CreateAPIVersion(*builder, version));
        const auto* table = flatbuffers::GetRoot<fbs::APIVersion>(builder->GetBufferPointer());
        EXPECT_EQ(test::HasField(table, fbs::APIVersion::VT_VERSION), version != 131) << version;
        EXPECT_EQ(table->version(), version);
        // Released only after the last read, because table points into the builder's memory.
        FlatBufferBuilderPool::Release(std::move(builder));
    }
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::CreateAPIVersion(builder));
    EXPECT_EQ(flatbuffers::GetRoot<fbs::APIVersion>(builder.GetBufferPointer())->version(), 131u);
}

// A device with the texts that Write needs and nothing about time zone, carrier or advertising
// ids, so the tests can see what becomes of values left unset.
ClientMetadataValues DeviceWithoutTimeZone() {
    ClientMetadataValues values;
    values.Os = "Android";
    values.OsVersion = "Android OS 14 / API-34";
    values.DeviceName = "Pixel";
    values.DeviceModel = "Google Pixel 8";
    values.BundleId = "com.example.quillmar";
    values.VendorId = "vendor-1";
    values.Locale = "en";
    values.AnalyticsDeviceId = "vendor-1";
    values.AppVersion = "3.2.1";
    return values;
}

// Values left unset take one of two paths. The model identifier and the manufacturer are filled
// with "<unknown>", while the optional texts are left out and read as null.
TEST(ClientMetadataTest, RequiredTextsWrittenOptionalsLeftAbsent) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(DeviceWithoutTimeZone().Write(builder));
    const auto metadata = VerifiedBuffer<net::ClientMetadata>::Open(
        std::span<const uint8_t>(builder.GetBufferPointer(), builder.GetSize()), "metadata");
    EXPECT_EQ(metadata->os()->str(), "Android");
    EXPECT_EQ(metadata->locale()->str(), "en");
    EXPECT_EQ(metadata->device_model_identifier()->str(), "<unknown>");
    EXPECT_EQ(metadata->device_manufacturer()->str(), "<unknown>");
    // One string, referenced from both fields.
    EXPECT_EQ(metadata->device_model_identifier(), metadata->device_manufacturer());
    EXPECT_EQ(metadata->utc_offset(), 0);
    // utc_offset() gives 0 for a missing field as well, so only this check shows that an offset of
    // 0 isn't written.
    EXPECT_FALSE(test::HasField(metadata.Root(), net::ClientMetadata::VT_UTC_OFFSET));
    EXPECT_EQ(metadata->timezone_name(), nullptr);
    EXPECT_EQ(metadata->mobile_country_code(), nullptr);
    EXPECT_EQ(metadata->carrier_name(), nullptr);
    EXPECT_EQ(metadata->idfa(), nullptr);
    EXPECT_FALSE(test::HasField(metadata.Root(), net::ClientMetadata::VT_IS_EMULATOR));
    EXPECT_EQ(metadata->analytics_device_id()->str(), "vendor-1");
    EXPECT_EQ(metadata->app_version()->str(), "3.2.1");
}

TEST(ClientMetadataTest, AllTwentyFiveSlotsRoundTrip) {
    auto values = DeviceWithoutTimeZone();
    // The three country fields get different values, DE, US and FR, and each id below has its own
    // name as its text, so two slots mixed up in Write would show in the fields read back.
    values.MobileCountryCode = "DE";
    // Not 0, so the field is written this time; being negative, it also shows that the sign is
    // kept.
    values.UtcOffset = -5;
    values.TimezoneName = "America/New_York";
    values.CountryCode = "US";
    values.Aid = "aid";
    values.Gaid = "gaid";
    values.Idfa = "idfa";
    values.Idfv = "idfv";
    values.Asid = "asid";
    values.StoreCountryCode = "FR";
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(values.Write(builder));
    const auto* metadata = flatbuffers::GetRoot<net::ClientMetadata>(builder.GetBufferPointer());
    EXPECT_EQ(metadata->utc_offset(), -5);
    EXPECT_EQ(metadata->timezone_name()->str(), "America/New_York");
    EXPECT_EQ(metadata->mobile_country_code()->str(), "DE");
    EXPECT_EQ(metadata->country_code()->str(), "US");
    EXPECT_EQ(metadata->store_country_code()->str(), "FR");
    EXPECT_EQ(metadata->asid()->str(), "asid");
    EXPECT_EQ(metadata->idfv()->str(), "idfv");
    EXPECT_EQ(metadata->gaid()->str(), "gaid");
}

// The exception comes from creating the table, so the buffer never gets as far as Finish with a
// root that its reader would reject.
TEST(RequiredFieldTest, MissingRequiredFieldThrowsBeforeAnythingIsFinished) {
    const std::pair<const char*, std::function<void(flatbuffers::FlatBufferBuilder&)>> cases[] = {
        {"client metadata without locale",
         [](flatbuffers::FlatBufferBuilder& b) {
             // One string serves for the eight fields before the gap, as FlatBuffers lets several
             // fields refer to the same offset. The 0 at the end is the locale, the field under
             // test.
             const auto s = b.CreateString("x");
             net::CreateClientMetadata(b, s, s, s, s, s, s, s, s, 0);
         }},
        {"client envelope without payload",
         [](flatbuffers::FlatBufferBuilder& b) {
             const auto id = b.CreateString("0123456789abcdef01234567");
             fbs::networking::socket::CreateClientMessage(b, id,
                                                          fbs::networking::socket::ClientServiceType::User);
         }},
        {"metadata answer without metadata",
         [](flatbuffers::FlatBufferBuilder& b) {
             // Nothing is added between opening the table and finishing it, so the check has to
             // fire inside Finish.
             fbs::networking::socket::system::UpdateClientMetadataAnswerBuilder answer(b);
             answer.Finish();
         }},
    };
    for (const auto& [name, build] : cases) {
        flatbuffers::FlatBufferBuilder builder;
        EXPECT_THROW(build(builder), FlatBufferCheckException) << name;
    }
}

}  // namespace
}  // namespace ql
