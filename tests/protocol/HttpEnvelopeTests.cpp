/*
 * Pins down the HTTP message format: the numbers of the union tags, the signedness of response
 * codes, which fields must be present, and which are left out of the bytes. Requests are built
 * through generated FlatBuffers code and HttpEnvelope::CreateRequest, then opened again and read
 * field by field. Responses come from stored fixtures and go through HttpEnvelope::ReadResponse,
 * where the tag selects the accessor that gives a result.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "ProtocolTestSupport.h"
#include "protocol/ClientMetadataValues.h"
#include "protocol/ErrorResponseKind.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/HttpEnvelope.h"
#include "protocol/ProtocolException.h"

namespace ql {
namespace {

namespace http = fbs::networking::http;

// These numbers travel on the wire, so inserting a member in the middle of either union breaks the
// exchange with the other side. The error response holds 1 among the responses, which puts an
// answer one above its request: LoginRequest 1 is answered by 2, GetReferralInfoRequest 17 by 18.
TEST(HttpUnionTest, ResponseNumberingIsShiftedByTheError) {
    const std::pair<http::HTTPRequestContent, int> requests[] = {
        {http::HTTPRequestContent::LoginRequest, 1},
        {http::HTTPRequestContent::CreateUserRequest, 2},
        {http::HTTPRequestContent::LogoutRequest, 5},
        {http::HTTPRequestContent::SuggestAvailableUsernameRequestV2, 10},
        {http::HTTPRequestContent::GetRegistrationOutfitsRequest, 12},
        {http::HTTPRequestContent::GetReferralInfoRequest, 17},
    };
    for (const auto& [member, value] : requests) {
        EXPECT_EQ(static_cast<int>(member), value) << http::EnumNameHTTPRequestContent(member);
    }
    const std::pair<http::HTTPResponseContent, int> responses[] = {
        {http::HTTPResponseContent::networking_ErrorResponse, 1},
        {http::HTTPResponseContent::LoginResponse, 2},
        {http::HTTPResponseContent::CreateUserResponse, 3},
        {http::HTTPResponseContent::SuggestAvailableUsernameResponseV2, 11},
        {http::HTTPResponseContent::GetRegistrationOutfitsResponse, 13},
        {http::HTTPResponseContent::GetReferralInfoResponse, 18},
    };
    for (const auto& [member, value] : responses) {
        EXPECT_EQ(static_cast<int>(member), value) << http::EnumNameHTTPResponseContent(member);
    }
}

// Signedness decides what a stored value means: in a one-byte enum, 0xff reads as -1 when signed
// and 255 when unsigned. Comparisons and casts of an unknown code change with it.
TEST(HttpUnionTest, SignedAndUnsignedResponseCodes) {
    EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<http::UsernameResponseCodeType>>);
    EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<http::DisplayNameResponseCodeType>>);
    EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<http::SocialLoginType>>);
    EXPECT_FALSE(std::is_signed_v<std::underlying_type_t<http::LoginResponseCodeType>>);
    EXPECT_FALSE(std::is_signed_v<std::underlying_type_t<http::CreateUserResponseCodeType>>);
    EXPECT_FALSE(std::is_signed_v<std::underlying_type_t<http::SendVerificationCodeStatus>>);
    EXPECT_FALSE(std::is_signed_v<std::underlying_type_t<http::StarterRoomType>>);
}

ClientMetadataValues Metadata() {
    ClientMetadataValues values;
    values.Os = "Android";
    values.OsVersion = "14";
    values.DeviceName = "Pixel";
    values.DeviceModel = "Pixel 8";
    values.BundleId = "com.example.quillmar";
    values.VendorId = "vendor-1";
    values.Locale = "en";
    return values;
}

// FlatBuffers cannot nest one table's construction inside another's, so the credentials and
// metadata are finished before the login that points at them, and the login before the envelope.
// Union() drops the offset's type, so the tag passed beside it has to name the same table. The
// builder is moved into CreateRequest last and must not be used afterwards.
std::vector<uint8_t> PhoneLogin(std::optional<std::string_view> sessionToken) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto credentials = http::CreateLoginPhoneNumberDirect(*builder, "+15550100", "123456");
    const auto metadata = Metadata().Write(*builder);
    const auto login = http::CreateLoginRequest(*builder, http::AnyLoginType::LoginPhoneNumber,
                                                credentials.Union(), metadata);
    return HttpEnvelope::CreateRequest(std::move(builder), http::HTTPRequestContent::LoginRequest,
                                       login.Union(), "3.2.1", sessionToken);
}

TEST(HttpEnvelopeTest, LoginRequestCarriesCredentialsVersionAndNoTokenBeforeLogin) {
    const auto body = PhoneLogin(std::nullopt);
    const auto request = VerifiedBuffer<http::HTTPRequest>::Open(body, "request");
    EXPECT_EQ(request->content_type(), http::HTTPRequestContent::LoginRequest);
    EXPECT_EQ(request->version()->str(), "3.2.1");
    // Asking for the vtable slot shows that the field was left out altogether, rather than written
    // as an empty string.
    EXPECT_FALSE(test::HasField(request.Root(), http::HTTPRequest::VT_SESSION_TOKEN));
    // A content_as accessor returns null when the tag names another member, so each level is
    // asserted before it is dereferenced.
    const auto* login = request->content_as_LoginRequest();
    ASSERT_NE(login, nullptr);
    const auto* phone = login->content_as_LoginPhoneNumber();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->phone_number()->str(), "+15550100");
    EXPECT_EQ(phone->verification_code()->str(), "123456");
    EXPECT_EQ(login->metadata()->vendor_id()->str(), "vendor-1");

    const auto withToken = PhoneLogin("session-token");
    // GetRoot verifies nothing and points into withToken, which has to outlive the reads through
    // it.
    const auto* later = flatbuffers::GetRoot<http::HTTPRequest>(withToken.data());
    EXPECT_EQ(later->session_token()->str(), "session-token");
}

// Stock FlatBuffers asserts on a missing required field when the table is finished. Here the
// failure arrives as FlatBufferCheckException, so callers can catch it. Each block has its own
// builder, so one refusal cannot affect the next.
TEST(HttpEnvelopeTest, RequestsMissingRequiredFieldsCannotBeBuilt) {
    {
        flatbuffers::FlatBufferBuilder builder;
        const auto metadata = Metadata().Write(builder);
        http::LoginRequestBuilder login(builder);
        // Metadata alone is not enough, because the login content was never added.
        login.add_metadata(metadata);
        EXPECT_THROW(login.Finish(), FlatBufferCheckException);
    }
    {
        auto builder = FlatBufferBuilderPool::Get();
        const auto check = http::CreateCheckUsernameRequestDirect(*builder, "ann");
        auto& raw = *builder;
        const auto version = raw.CreateString("3.2.1");
        // The default-constructed string offset is null and counts as a missing field, although
        // the content and version around it are present.
        EXPECT_THROW(
            http::CreateHTTPRequest(raw, http::HTTPRequestContent::CheckUsernameRequest, check.Union(),
                                    flatbuffers::Offset<flatbuffers::String>(), version),
            FlatBufferCheckException);
    }
    {
        flatbuffers::FlatBufferBuilder builder;
        // The Direct helper turns a null C string into a null offset, so the required check sees
        // an absent field.
        EXPECT_THROW(http::CreateLogoutRequestDirect(builder, "user-1", nullptr), FlatBufferCheckException);
    }
}

TEST(HttpEnvelopeTest, DefaultsAndAbsentOptionalsAreNotWritten) {
    flatbuffers::FlatBufferBuilder builder;
    // The page passed is 0, which equals the schema default. The builder omits such values, and
    // the accessor supplies 0 again on reading.
    builder.Finish(http::CreateGetLocalUsersRequestDirect(builder, "vendor-1", "device-7", 0));
    const auto* local = flatbuffers::GetRoot<http::GetLocalUsersRequest>(builder.GetBufferPointer());
    EXPECT_FALSE(test::HasField(local, http::GetLocalUsersRequest::VT_PAGE));
    EXPECT_EQ(local->page(), 0u);

    flatbuffers::FlatBufferBuilder user;
    // A pointer to an empty vector writes a vector of length 0, so entities() is non-null below. A
    // null pointer would leave the field out.
    const auto entities = std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>>{};
    const auto outfit = fbs::clothing::CreateClothingEntityListDirect(user, &entities);
    const auto metadata = Metadata().Write(user);
    // Birthday and referral code keep the helper's default arguments, and the NONE tag is itself
    // the default, so none of the three takes up a slot.
    user.Finish(http::CreateCreateUserRequestDirect(
        user, "ann", "0123456789abcdef01234567", outfit, metadata, fbs::user::AnyRegistrationType::NONE, 0,
        fbs::user::Gender::Female, http::StarterRoomType::Cute, "en"));
    const auto* create = flatbuffers::GetRoot<http::CreateUserRequest>(user.GetBufferPointer());
    EXPECT_FALSE(test::HasField(create, http::CreateUserRequest::VT_BIRTHDAY));
    EXPECT_FALSE(test::HasField(create, http::CreateUserRequest::VT_REFERRAL_CODE));
    EXPECT_FALSE(test::HasField(create, http::CreateUserRequest::VT_CONTENT_TYPE));
    EXPECT_EQ(create->outfit()->entities()->size(), 0u);
    EXPECT_EQ(create->room_type(), http::StarterRoomType::Cute);
}

TEST(HttpEnvelopeTest, EmptyBodyIsRefusedWith415) {
    try {
        // An empty body holds no root table to read, so it is refused with a status code that
        // callers can act on.
        HttpEnvelope::ReadResponse({});
        FAIL() << "no exception";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.StatusCode(), 415);
    }
}

TEST(HttpEnvelopeTest, ResponsesAreReadByTheirTag) {
    const auto loginBody = test::LoadFixture("http_login_response.bin");
    const auto login = HttpEnvelope::ReadResponse(loginBody);
    // Comparing the number rather than the enumerator also catches a renumbered union.
    EXPECT_EQ(static_cast<int>(login->content_type()), 2);
    const auto* response = login->content_as_LoginResponse();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->response_code(), http::LoginResponseCodeType::Success);
    EXPECT_EQ(response->user()->id()->str(), "5f0c0e7a1b2c3d4e5f607182");
    EXPECT_EQ(response->session_token()->str(), "session-token");
    EXPECT_EQ(response->device_id()->str(), "device-7");
    // The tag decides what the member is.
    EXPECT_EQ(login->content_as_CreateUserResponse(), nullptr);

    const auto errorBody = test::LoadFixture("http_error_response.bin");
    const auto error = HttpEnvelope::ReadResponse(errorBody);
    EXPECT_EQ(static_cast<int>(error->content_type()), 1);
    ASSERT_NE(error->content_as_networking_ErrorResponse(), nullptr);
    EXPECT_EQ(ClassifyErrorResponse(*error->content_as_networking_ErrorResponse(), false),
              ErrorResponseKind::Maintenance);

    const auto referralBody = test::LoadFixture("http_referral_response.bin");
    const auto referral = HttpEnvelope::ReadResponse(referralBody);
    EXPECT_EQ(static_cast<int>(referral->content_type()), 18);
    EXPECT_EQ(referral->content_as_GetReferralInfoResponse()->inviter()->username()->str(), "bo");
    EXPECT_NE(referral->content_as_GetReferralInfoResponse()->reward(), nullptr);
}

}  // namespace
}  // namespace ql
