/*
 * Checks that LoginCredentials writes the right FlatBuffers table for each login kind, that its
 * factories fill the right fields, and that kinds without a table are refused. The table test
 * serializes into a builder, then has the external flatc tool turn the bytes into JSON from the
 * schema, and compares that with the expected fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/networking/LoginCredentials.h"
#include "base/Exceptions.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

// Finishes the builder with the login table as root and decodes it with
// flatc from the schema, independently of the client's readers.
nlohmann::json DecodeWithFlatc(flatbuffers::FlatBufferBuilder& fbb, flatbuffers::Offset<void> table,
                               const std::string& rootType) {
    // Finish needs a typed offset, so the raw position is wrapped again as a generic table. It
    // must run before the buffer pointer and size are read.
    fbb.Finish(flatbuffers::Offset<flatbuffers::Table>(table.o));
    test::TempDirectory dir;
    const auto bin = dir.Path() / "login.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // flatc opens the file.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(fbb.GetBufferPointer()),
               static_cast<std::streamsize>(fbb.GetSize()));
    // The buffer has no file identifier, which --raw-binary lets flatc accept, and --root-type
    // names the table to read. The output takes the input's base name, hence login.json below.
    const std::string command = std::string(QL_FLATC) +
                                " --json --strict-json --raw-binary --defaults-json -I " + QL_SCHEMA_DIR +
                                " --root-type fbs.networking.http." + rootType + " -o " +
                                dir.Path().string() + " " + QL_SCHEMA_DIR + "/Http.fbs -- " + bin.string();
    // ASSERT_EQ cannot be used in a function that returns a value. After a failure here, parsing a
    // missing file throws and ends the test.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir.Path() / "login.json");
    return nlohmann::json::parse(in);
}

TEST(LoginCredentials, EachKindWritesItsTableInFieldOrder) {
    struct Case {
        AnyLoginType type;
        const char* table;
        nlohmann::json expected;
    };
    // AccessToken ends up under a name that depends on the kind: device_id, access_token,
    // identity_token or phone_number. The vendor id comes from the argument of Serialize.
    const Case cases[] = {
        {AnyLoginType::LoginPassword, "LoginPassword", {{"username", "ann"}, {"password", "pw"}}},
        {AnyLoginType::LoginDeviceId,
         "LoginDeviceId",
         {{"vendor_id", "vendor-arg"}, {"device_id", "token"}, {"user_id", "uid"}}},
        {AnyLoginType::LoginFacebook, "LoginFacebook", {{"access_token", "token"}}},
        {AnyLoginType::LoginSnapchat, "LoginSnapchat", {{"access_token", "token"}}},
        {AnyLoginType::LoginApple, "LoginApple", {{"identity_token", "token"}}},
        {AnyLoginType::LoginGoogle, "LoginGoogle", {{"access_token", "token"}}},
        {AnyLoginType::LoginPhoneNumber,
         "LoginPhoneNumber",
         {{"phone_number", "token"}, {"verification_code", "123"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The optional fields are filled for every kind, so one written to the wrong table would
        // show up as an extra key.
        LoginCredentials credentials;
        credentials.LoginType = c.type;
        credentials.Username = "ann";
        credentials.Password = "pw";
        credentials.AccessToken = "token";
        credentials.UserId = "uid";
        credentials.VerificationCode = "123";
        flatbuffers::FlatBufferBuilder fbb;
        const auto offset = credentials.Serialize(fbb, "vendor-arg");
        EXPECT_EQ(DecodeWithFlatc(fbb, offset, c.table), c.expected);
    }
}

TEST(LoginCredentials, PhoneAndSessionFactories) {
    const auto phone = LoginCredentials::Phone("+48123", "999");
    EXPECT_EQ(phone.LoginType, AnyLoginType::LoginPhoneNumber);
    EXPECT_EQ(phone.AccessToken, "+48123");
    EXPECT_EQ(phone.VerificationCode, "999");
    EXPECT_FALSE(phone.Username.has_value());

    const auto session = LoginCredentials::Session("uid", "tok");
    // A session carries a token and user id but no login kind, so it cannot be serialized as it
    // is.
    EXPECT_EQ(session.LoginType, AnyLoginType::NONE);
    EXPECT_EQ(session.AccessToken, "tok");
    EXPECT_EQ(session.UserId, "uid");
    EXPECT_FALSE(session.Password.has_value());
}

TEST(LoginCredentials, KindsOutsideTheUnionCannotBeSerialized) {
    struct Case {
        AnyLoginType type;
        const char* message;
    };
    for (const Case c : {Case{AnyLoginType::NONE, "Cannot serialize a NONE login type"},
                         Case{static_cast<AnyLoginType>(8), "Cannot serialize a 8 login type"}}) {
        SCOPED_TRACE(c.message);
        LoginCredentials credentials = LoginCredentials::Session("uid", "tok");
        credentials.LoginType = c.type;
        flatbuffers::FlatBufferBuilder fbb;
        // A try block instead of EXPECT_THROW, because the message is checked too: a value without
        // a name appears as its number, 8.
        try {
            credentials.Serialize(fbb, "v");
            ADD_FAILURE() << "serialized";
        } catch (const base::InvalidOperationException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
}  // namespace ql
