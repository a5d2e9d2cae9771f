// The signed-in user's server features follow the sessions of the real
// session against the loopback main server.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/users/FeatureManager.h"
#include "protocol/Models_generated.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using Feature = fbs::user::UserFeatureContent;

// Enabled can report just what this list names, and returns it in this order, whatever order the
// server used. A feature missing here would be left out of the results even while the manager
// holds it.
constexpr Feature kAll[] = {Feature::NONE,
                            Feature::LockedCampaignFeature,
                            Feature::LockedItemsFeature,
                            Feature::LeaveRoomIndicatorsFeature,
                            Feature::BigHeadsAprilFoolsFeature,
                            Feature::WorldsFeature};

// Asks IsEnabled once per entry of kAll instead of reading Features(), so a feature the server
// lists twice comes out once.
std::vector<Feature> Enabled(const FeatureManager& features) {
    std::vector<Feature> enabled;
    for (const auto feature : kAll)
        if (features.IsEnabled(feature))
            enabled.push_back(feature);
    return enabled;
}

class FeatureManagerTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _features = BindNow<FeatureManager>();
    }

    void UnbindOwn() override { _features->Unbind(); }

    std::shared_ptr<FeatureManager> _features;
};

TEST_F(FeatureManagerTest, TheFeaturesLastFromTheMetadataToTheEndOfTheSession) {
    test::MainServer::SessionParts parts;
    parts.user = test::UserFixtureBytes("socialmodels_session_features");
    // Set before Connect, because the metadata travels with the start of the session.
    _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    EXPECT_TRUE(Enabled(*_features).empty()) << "nothing before the first metadata";

    Connect();
    // The raw list keeps the server's order, its repeated WorldsFeature and NONE as an ordinary
    // entry: four entries here give three in Enabled below.
    EXPECT_EQ(_features->Features(), (std::vector<Feature>{Feature::WorldsFeature, Feature::NONE,
                                                           Feature::LeaveRoomIndicatorsFeature,
                                                           Feature::WorldsFeature}));
    EXPECT_EQ(Enabled(*_features),
              (std::vector<Feature>{Feature::NONE, Feature::LeaveRoomIndicatorsFeature, Feature::WorldsFeature}));

    _session->Disconnect();
    // The end of the session is awaited by running the loop. The checks after it would prove
    // nothing while the session still lives, hence the ASSERT.
    ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Disconnected; }));
    EXPECT_TRUE(_features->Features().empty());
    EXPECT_TRUE(Enabled(*_features).empty()) << "nothing after the session's end";
}

TEST_F(FeatureManagerTest, AMetadataWithoutFeaturesSwitchesTheLastOnesOff) {
    flatbuffers::FlatBufferBuilder builder;
    // FlatBuffers forbids nesting, so the feature and the vector are finished before the metadata
    // table is started.
    const auto locked = fbs::user::CreateUserFeature(builder, Feature::LockedItemsFeature,
                                                     fbs::user::CreateLockedItemsFeature(builder).Union());
    const auto list = builder.CreateVector(std::vector<flatbuffers::Offset<fbs::user::UserFeature>>{locked});
    fbs::user::UserSessionMetadataBuilder metadata(builder);
    metadata.add_features(list);
    builder.Finish(metadata.Finish());
    // Given to the manager directly, so a feature is on before any session exists. The table is
    // read from the builder's own memory, so the builder must outlive this call.
    _features->SetFeatures(*flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(builder.GetBufferPointer()));
    // Without a feature switched on here, the empty list after Connect would show nothing.
    ASSERT_EQ(Enabled(*_features), std::vector<Feature>{Feature::LockedItemsFeature});

    // The loopback server's own metadata lists no features.
    Connect();
    EXPECT_TRUE(Enabled(*_features).empty()) << "a new session replaces the list";
}

}  // namespace
}  // namespace ql
