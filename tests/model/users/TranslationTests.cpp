// Translation through the feed service of the loopback main server, and the
// menu tests over a translatable text's states.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Task.h"
#include "model/users/Translation.h"
#include "protocol/Feed_generated.h"
#include "protocol/Socket_generated.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;
namespace feed = fbs::networking::socket::feed;

// The server matches requests on the raw byte, hence the cast from the union's enum.
constexpr auto kTranslateTag = static_cast<uint8_t>(feed::AnyClientContent::TranslateContentRequest);

// A text frozen in one state: the toggle does nothing, so the helpers under test can only judge by
// the state they read.
class TextInState final : public ITranslatable {
public:
    explicit TextInState(TranslationState state) : _state(state) {}
    TranslationState GetTranslationState() const override { return _state; }
    void ToggleTranslation() override {}
    std::string TextToCopy() const override { return {}; }

private:
    TranslationState _state;
};

// Translated is the one state where both answers are true, so being able to translate does not
// mean the source text is showing. While Translating, both are false.
TEST(TranslatableText, OnlyTheStatesWhereTheToggleActsOfferIt) {
    const struct {
        TranslationState state;
        bool canTranslate, isTranslated;
    } cases[] = {
        {TranslationState::Disabled, false, false},
        {TranslationState::Enabled, true, false},
        {TranslationState::Translating, false, false},
        {TranslationState::Translated, true, true},
    };
    for (const auto& c : cases) {
        const TextInState text(c.state);
        EXPECT_EQ(CanTranslate(text), c.canTranslate) << static_cast<int>(c.state);
        EXPECT_EQ(IsTranslated(text), c.isTranslated) << static_cast<int>(c.state);
    }
}

class TranslationTest : public test::SignedInTest {
protected:
    // The base fixture must be up before the module binds. No connection is made here: each test
    // scripts its answers and then calls Connect.
    void SetUp() override {
        SignedInTest::SetUp();
        _translation = BindNow<TranslationManager>();
    }
    void UnbindOwn() override { _translation->Unbind(); }

    void AnswerWith(test::MainServer::Reaction reaction) {
        _server.React(socket::ClientServiceType::Feed, kTranslateTag, std::move(reaction));
    }
    // Returns the completed task and not its text, so that an error is thrown where the caller
    // asks for Result and can be expected there.
    base::Task<std::string> Translate(std::string text, std::string language) {
        auto task = _translation->Translate(nullptr, std::move(text), std::move(language));
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    std::shared_ptr<TranslationManager> _translation;
};

TEST_F(TranslationTest, TheTextAndItsLanguageAreSentAndTheAnswerIsTrimmed) {
    AnswerWith(test::MainServer::Reaction::Answer(socket::ServerServiceType::Feed,
                                                  test::UserFixtureBytes("periphery_translation")));
    Connect();
    const auto translated = Translate("  Bonjour à tous ! ", "fr");
    // The two blanks after the comma are part of the answer and have to survive the trimming.
    EXPECT_EQ(translated.Result(), "Hello,  everyone!") << "blanks, newlines and a no-break space go, inner ones stay";

    const auto sent = _server.ReceivedOf(socket::ClientServiceType::Feed, kTranslateTag);
    ASSERT_EQ(sent.size(), 1u);
    const auto* request =
        flatbuffers::GetRoot<feed::ClientContent>(sent[0].payload.data())->content_as_TranslateContentRequest();
    // Null if the frame carried another request type, so this guards the reads below.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content()->str(), "  Bonjour à tous ! ") << "the source goes as it is";
    EXPECT_EQ(request->source_lang()->str(), "fr");
}

TEST_F(TranslationTest, AnAnswerWithoutTextIsEmptyAndAServerErrorReachesTheCaller) {
    // The two reactions are queued for the same tag and used in order: the first request gets the
    // empty answer, the second the error.
    AnswerWith(test::MainServer::Reaction::Answer(socket::ServerServiceType::Feed,
                                                  test::UserFixtureBytes("periphery_translation_empty")));
    AnswerWith(test::MainServer::Reaction::Error({.message = "translation is down"}));
    Connect();
    EXPECT_EQ(Translate("Hallo", "de").Result(), "");
    // The text and language are the same as before, so this also shows that the earlier empty
    // answer is not reused in place of a new request.
    EXPECT_ANY_THROW(Translate("Hallo", "de").Result());
}

}  // namespace
}  // namespace ql
