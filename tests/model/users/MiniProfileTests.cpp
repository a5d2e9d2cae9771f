// The mini profile of a tapped user, built from the user service's answer.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Exceptions.h"
#include "model/users/MiniProfile.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "protocol/User_generated.h"
#include "social/crews/Crew.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

using Response = fbs::networking::socket::user::GetMiniProfileResponse;

// The parts of an answer a case can leave out. An unset text or a false flag means an absent
// field, not an empty one.
struct ResponseRecord {
    bool withStatus = true;
    std::optional<std::string> bio;
    std::optional<std::string> bioLanguage;
    bool withCrew = false;
};

// Builds the answer from the inside out and returns a copy of its bytes. The user is fixed as id 4
// with the name "bea", the id the cache is asked for below.
test::Buffer ResponseTable(const ResponseRecord& record) {
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<fbs::user::UserStatus> status;
    if (record.withStatus) {
        const auto user = test::WriteUser(builder, {.Id = test::IdOf(4), .Name = std::string("bea")});
        status = fbs::user::CreateUserStatus(builder, user, 0, /*is_follower=*/true);
    }
    // Keeps none apart from empty: no value gives a null offset, while "" would be written as a
    // real string.
    const auto text = [&](const std::optional<std::string>& value) {
        return value ? builder.CreateString(*value) : flatbuffers::Offset<flatbuffers::String>();
    };
    const auto bio = text(record.bio);
    const auto language = text(record.bioLanguage);
    flatbuffers::Offset<fbs::crew::Crew> crew;
    // The two strings are arguments, so they are complete before the crew table is started.
    if (record.withCrew)
        crew = fbs::crew::CreateCrew(builder, builder.CreateString("crew-2"), builder.CreateString("Gulls"), 0, 12,
                                     30, true);
    // From here to Finish the table is open, so no string or other table may be created in
    // between.
    fbs::networking::socket::user::GetMiniProfileResponseBuilder response(builder);
    // Adding a null offset writes nothing, so the unset parts need no condition here.
    response.add_bio(bio);
    response.add_bio_language(language);
    response.add_crew(crew);
    response.add_status(status);
    builder.Finish(response.Finish());
    return {{builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()}};
}

// Needs nothing beyond the user fixture and its manager; the class gives these tests a suite of
// their own.
class MiniProfileTest : public test::UserTest {};

TEST_F(MiniProfileTest, TheProfileReadsTheStatusBioAndCrew) {
    // The buffer lives only to the end of this statement, so the checks below read what the
    // profile kept for itself.
    const MiniProfile profile(
        ResponseTable({.bio = "hi there", .bioLanguage = "pt", .withCrew = true}).As<Response>(), *_manager);
    ASSERT_TRUE(profile.Status());
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_manager->TryGetUser(test::IdOf(4), cached));
    // The same object as in the cache, not a copy with equal fields.
    EXPECT_EQ(profile.Status()->GetUser(), cached);
    EXPECT_TRUE(profile.Status()->IsFollower());
    EXPECT_EQ(profile.Bio(), "hi there");
    EXPECT_EQ(profile.BioLanguage(), "pt");
    ASSERT_TRUE(profile.GetCrew());
    EXPECT_EQ(profile.GetCrew()->Id(), "crew-2");
    EXPECT_EQ(profile.GetCrew()->Name(), "Gulls");
    EXPECT_FALSE(profile.HideSubscriptionStatus());
}

TEST_F(MiniProfileTest, AbsentFieldsStayNone) {
    // The empty record still writes the status, the one part a profile cannot do without.
    const MiniProfile profile(ResponseTable({}).As<Response>(), *_manager);
    EXPECT_FALSE(profile.Bio());
    EXPECT_FALSE(profile.BioLanguage());
    EXPECT_FALSE(profile.GetCrew());
}

TEST_F(MiniProfileTest, AnAnswerWithoutTheStatusCannotBeBuilt) {
    // Built outside the EXPECT_THROW, so an exception can only come from the profile itself.
    const auto buffer = ResponseTable({.withStatus = false, .bio = "hi"});
    EXPECT_THROW(MiniProfile(buffer.As<Response>(), *_manager), base::InvalidOperationException);
}

}  // namespace
}  // namespace ql
