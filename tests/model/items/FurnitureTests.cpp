// Furniture descriptors with their render data, placed entities, owned
// furniture and the furniture manager.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "engine/Engine.h"
#include "engine/Material.h"
#include "engine/ScriptableObject.h"
#include "model/items/Containers.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/FurnitureDescriptor.h"
#include "model/items/FurnitureItem.h"
#include "model/items/FurnitureManager.h"
#include "model/items/FurnitureRenderData.h"
#include "model/items/GameItem.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/items/FurnitureFixtures.h"
#include "tests/model/items/TestDescriptorProvider.h"

namespace ql {
namespace {

using fbs::geometry::IsoDirection;
using test::ReadFurnitureFixture;

// Feeds furniture tables, read from fixture files or built in memory, to the model classes and
// compares what comes out, from render states and descriptors to placed entities, owned items and
// the manager. Open checks a buffer and returns a reference that points into the given bytes, so
// the vector has to stay alive and unchanged while the table is read. FurnitureDescriptorTest
// decodes descriptors into a map by id; FurnitureItemTest extends it and registers them with a
// provider, which is where items find their descriptors. The manager tests need an engine instead
// of a fixture file.
template <class Root>
const Root& Open(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    EXPECT_TRUE(verifier.VerifyBuffer<Root>(nullptr));
    return *flatbuffers::GetRoot<Root>(bytes.data());
}

void ExpectVector(const engine::Vector3& actual, const engine::Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// Render data

TEST(FurnitureRenderDataTest, TheFirstPairOfANameCountsAndMissingViewsStayMissing) {
    const auto bytes = ReadFurnitureFixture("furniture_render_states");
    const FurnitureRenderData data(Open<fbs::furniture::FurnitureDescriptor>(bytes));

    // "default" twice, a pair without a value, then "lit": two states.
    const auto& states = data.States();
    // A state takes four slots, one for each view in the order FrontRight, BackRight, BackLeft,
    // FrontLeft, so a view sits at four times the state's position plus its own. Two usable states
    // give 8 slots; the repeated name and the pair without a value take none. Slot 3 is the
    // FrontLeft view of "default".
    ASSERT_EQ(states.size(), 8u);
    ASSERT_NE(states[0], nullptr);
    // A view missing on the wire keeps its slot as null, so the positions of the others do not
    // shift.
    EXPECT_EQ(states[1], nullptr);
    EXPECT_EQ(states[2], nullptr);
    ASSERT_NE(states[3], nullptr);
    EXPECT_EQ(states[0]->State()->Direction, IsoDirection::FrontRight);
    EXPECT_EQ(states[3]->State()->Direction, IsoDirection::FrontLeft);
    // The second "default" pair, with all four views, is not used.
    EXPECT_EQ(states[0]->Images(), (std::vector<std::string>{"lamp_fr_0.png", "lamp_fr_1.png"}));
    EXPECT_EQ(states[3]->Images(), (std::vector<std::string>{"lamp_fl_0.png"}));

    const FurnitureState& front = *states[0]->State();
    EXPECT_EQ(front.Name, "default");
    EXPECT_FALSE(front.IsActive);
    EXPECT_FLOAT_EQ(front.CycleDuration, 1.5f);
    // Extents: the sizes of the wire's components, whatever their signs.
    ExpectVector(front.Bounds, {1, 2, 3});
    ExpectVector(states[3]->State()->Bounds, {1, 2, 3});

    const auto& anchors = states[0]->Anchors();
    ASSERT_EQ(anchors.size(), 2u);
    ExpectVector(anchors[0].Position, {1, 2, -3});
    ExpectVector(anchors[1].Position, {-4, 0, 5});
    // The index is the anchor's place in its view's list, counted from 0.
    EXPECT_EQ(anchors[0].Index, 0);
    EXPECT_EQ(anchors[1].Index, 1);
    EXPECT_EQ(anchors[0].AvatarState, "sit");
    EXPECT_EQ(anchors[0].AvatarDirection, IsoDirection::BackLeft);
    EXPECT_EQ(anchors[1].AvatarDirection, IsoDirection::FrontRight);
    // Anchors share the state of their view.
    EXPECT_EQ(anchors[0].State, states[0]->State());
    EXPECT_TRUE(states[3]->Anchors().empty());

    // "lit" has views BackRight (empty) and BackLeft.
    EXPECT_EQ(states[4], nullptr);
    // Slot 5 is 4 * 1 + 1, the BackRight view of the second state. It has no content but is there,
    // so it gets a state with no images, a zero cycle and zero bounds. Null means that a view is
    // absent, not that it is empty.
    ASSERT_NE(states[5], nullptr);
    ASSERT_NE(states[6], nullptr);
    EXPECT_EQ(states[7], nullptr);
    EXPECT_EQ(states[5]->State()->Name, "lit");
    EXPECT_EQ(states[5]->State()->Direction, IsoDirection::BackRight);
    EXPECT_TRUE(states[5]->State()->IsActive);
    EXPECT_FLOAT_EQ(states[5]->State()->CycleDuration, 0);
    ExpectVector(states[5]->State()->Bounds, {0, 0, 0});
    EXPECT_TRUE(states[5]->Images().empty());
    EXPECT_EQ(states[6]->Images(), (std::vector<std::string>{"lit_bl.png"}));
}

TEST(FurnitureRenderDataTest, StatesKeepTheOrderOfTheirFirstAppearance) {
    const auto bytes = ReadFurnitureFixture("furniture_states_aba");
    const FurnitureRenderData data(Open<fbs::furniture::FurnitureDescriptor>(bytes));
    // a has FrontRight and BackLeft; b has BackRight and FrontLeft; the
    // second a (FrontLeft, BackRight) is ignored.
    struct Expected {
        std::optional<std::string> name;
        IsoDirection direction;
    };
    // The first a fills slots 0 to 3 and b slots 4 to 7. The second a has a FrontLeft view, which
    // would be slot 3 of a's group; that slot must stay null, so the repeat is dropped whole and
    // not merged into the gaps.
    const std::vector<Expected> expected = {
        {"a", IsoDirection::FrontRight}, {std::nullopt, {}}, {"a", IsoDirection::BackLeft}, {std::nullopt, {}},
        {std::nullopt, {}}, {"b", IsoDirection::BackRight}, {std::nullopt, {}}, {"b", IsoDirection::FrontLeft}};
    // The loop indexes States() by the expected list, so a shorter result has to stop the test
    // here.
    ASSERT_EQ(data.States().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& state = data.States()[i];
        if (!expected[i].name) {
            EXPECT_EQ(state, nullptr) << i;
            continue;
        }
        ASSERT_NE(state, nullptr) << i;
        EXPECT_EQ(state->State()->Name, *expected[i].name) << i;
        EXPECT_EQ(state->State()->Direction, expected[i].direction) << i;
        // The slot number alone yields the direction: slot 5 is 5 % 4 = 1, BackRight, which is
        // what the state itself says.
        EXPECT_EQ(IsoDirectionUtils::FromRenderStateIndex(static_cast<int32_t>(i)), expected[i].direction) << i;
    }
}

TEST(FurnitureRenderDataTest, ADescriptorWithoutStatesHasNone) {
    flatbuffers::FlatBufferBuilder builder;
    const auto id = builder.CreateString("bare");
    const auto noValue = fbs::furniture::CreateKeyFurnitureStatePair(builder, builder.CreateString("x"));
    const auto pairs = builder.CreateVector(std::vector{noValue});
    fbs::furniture::FurnitureDescriptorBuilder withPairs(builder);
    withPairs.add_id(id);
    withPairs.add_states(pairs);
    builder.Finish(withPairs.Finish());
    const auto* raw = flatbuffers::GetRoot<fbs::furniture::FurnitureDescriptor>(builder.GetBufferPointer());
    // The list has one pair, but it holds no state, so the result is empty and not four null slots
    // for the name x.
    EXPECT_TRUE(FurnitureRenderData(*raw).States().empty());

    flatbuffers::FlatBufferBuilder empty;
    empty.Finish(fbs::furniture::CreateFurnitureDescriptor(empty));
    const FurnitureDescriptor descriptor(
        "bare", *flatbuffers::GetRoot<fbs::furniture::FurnitureDescriptor>(empty.GetBufferPointer()));
    EXPECT_TRUE(descriptor.RenderData().States().empty());
}

TEST(IsoDirectionUtilsTest, RenderIndicesGoRoundThePiece) {
    struct Case {
        int32_t index;
        IsoDirection direction;
    };
    // Indices wrap in steps of four: 5 and 7 act as 1 and 3, and 400 as 0. Negative multiples of
    // four leave no remainder and so give FrontRight as well.
    const Case cases[] = {{0, IsoDirection::FrontRight}, {1, IsoDirection::BackRight},
                          {2, IsoDirection::BackLeft},   {3, IsoDirection::FrontLeft},
                          {5, IsoDirection::BackRight},  {7, IsoDirection::FrontLeft},
                          {400, IsoDirection::FrontRight}, {-4, IsoDirection::FrontRight},
                          {-8, IsoDirection::FrontRight}};
    for (const Case& c : cases)
        EXPECT_EQ(IsoDirectionUtils::FromRenderStateIndex(c.index), c.direction) << c.index;
    // The remainder in C++ keeps the sign of the dividend, so -5 % 4 is -1, which matches no
    // direction. Such an index is refused and not wrapped round to the far end.
    for (const int32_t negative : {-1, -2, -3, -5})
        EXPECT_THROW(IsoDirectionUtils::FromRenderStateIndex(negative), base::NotImplementedException) << negative;

    EXPECT_EQ(IsoDirectionUtils::ToRenderIndex(IsoDirection::FrontLeft), 3);
    EXPECT_EQ(IsoDirectionUtils::ToRenderIndex(IsoDirection::BackRight), 1);
    // The two conversions undo each other for 0 to 3. Beyond that the way back gives the wrapped
    // index, as 5 becomes BackRight and then 1.
    for (int32_t index = 0; index < 4; ++index)
        EXPECT_EQ(IsoDirectionUtils::ToRenderIndex(IsoDirectionUtils::FromRenderStateIndex(index)), index);
    EXPECT_THROW(IsoDirectionUtils::ToRenderIndex(static_cast<IsoDirection>(4)), base::NotImplementedException);
    EXPECT_THROW(IsoDirectionUtils::ToRenderIndex(static_cast<IsoDirection>(-1)), base::NotImplementedException);
}

// Descriptors

class FurnitureDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        _bytes = ReadFurnitureFixture("furniture_descriptors");
        const auto& response = Open<fbs::networking::socket::user::GetDescriptorsResponse>(_bytes);
        for (const auto* entry : *response.descriptors())
            if (auto descriptor = DescriptorUtils::Deserialize(entry))
                _descriptors[descriptor->Id()] = descriptor;
    }

    // Null for an id that is not in the map and also for a descriptor of another kind, where the
    // dynamic cast fails. Several tests follow the result directly and so rely on the fixture to
    // hold that piece of furniture.
    std::shared_ptr<const FurnitureDescriptor> Furniture(const std::string& id) const {
        const auto it = _descriptors.find(id);
        return it == _descriptors.end() ? nullptr : std::dynamic_pointer_cast<const FurnitureDescriptor>(it->second);
    }

    std::vector<uint8_t> _bytes;
    std::map<std::string, DescriptorPtr> _descriptors;
};

TEST_F(FurnitureDescriptorTest, WalkingProjectilesAndUseActionsFollowTheKindAndPattern) {
    struct Case {
        std::string id;
        bool walkable;
        std::optional<std::string> child;
        bool hasAction;
        bool hasUseAction;
    };
    const Case cases[] = {
        // A floor is walkable whatever the wire says; a table is not.
        {"parquet", true, std::nullopt, false, false},
        {"desk", false, std::nullopt, false, false},
        {"rug", true, std::nullopt, false, false},
        // The child id is given out only for a piece that fires it; design
        // and collision actions are no use action.
        {"carousel", false, std::nullopt, true, false},
        {"cannon", false, "ball", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto descriptor = Furniture(c.id);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->Type(), ItemDescriptorType::Furniture);
        EXPECT_EQ(descriptor->IsWalkable(), c.walkable);
        // ChildDescriptorId() returns a pointer. Copying its target into an optional compares the
        // text, not the address, and keeps null apart from an empty id.
        EXPECT_EQ(descriptor->ChildDescriptorId() ? std::optional<std::string>(*descriptor->ChildDescriptorId())
                                                  : std::nullopt,
                  c.child);
        EXPECT_EQ(descriptor->Action() != nullptr, c.hasAction);
        EXPECT_EQ(descriptor->HasUseAction(), c.hasUseAction);
    }
    using fbs::furniture::CollisionAction;
    using fbs::furniture::FurnitureDesignAction;
    const auto carousel = Furniture("carousel");
    EXPECT_EQ(carousel->GetMovePattern(), MovePattern::CycleStates);
    EXPECT_EQ(carousel->Action()->Design,
              (std::vector{FurnitureDesignAction::ChangeState, FurnitureDesignAction::SetSpeed}));
    EXPECT_EQ(carousel->Action()->Collision, std::vector{CollisionAction::Teleport});
    EXPECT_EQ(Furniture("cannon")->Action()->VirtualWorld.size(), 2u);
}

TEST_F(FurnitureDescriptorTest, ShopAttributesAreNeverMissing) {
    const auto parquet = Furniture("parquet");
    EXPECT_EQ(parquet->Name(), "Parquet");
    EXPECT_EQ(parquet->GetFurnitureType(), FurnitureType::Floor);
    EXPECT_EQ(parquet->GetRenderLayer(), RenderLayer::Floor);
    EXPECT_EQ(parquet->Rarity(), ItemRarity::Rare);
    EXPECT_TRUE(parquet->IsTradable());
    EXPECT_EQ(parquet->ColorTags(), (std::vector{fbs::item::ColorTag::Red, fbs::item::ColorTag::Blue}));
    EXPECT_EQ(parquet->ThumbnailUrl(), "https://cdn.example/parquet_t.png");
    EXPECT_EQ(parquet->ImageUrl(), "https://cdn.example/parquet.png");

    const auto desk = Furniture("desk");
    // Desk still gets an attributes object, one that reads as rarity None, not tradable and
    // without colour tags, so the getters below have no null to handle.
    ASSERT_NE(desk->GetShopAttributes(), nullptr);
    EXPECT_EQ(desk->Rarity(), ItemRarity::None);
    EXPECT_FALSE(desk->IsTradable());
    EXPECT_TRUE(desk->ColorTags().empty());
}

TEST_F(FurnitureDescriptorTest, TheModifierFollowsTheUnionTag) {
    // Furniture() returns a temporary handle; the raw pointer outlasts it because the map in the
    // fixture still owns the descriptor and with it the modifier.
    const auto* backdrop =
        dynamic_cast<const BackdropFurnitureDescriptorModifier*>(Furniture("backdrop-sky")->DescriptorModifier().get());
    ASSERT_NE(backdrop, nullptr);
    ASSERT_EQ(backdrop->Colors().size(), 2u);
    EXPECT_EQ(backdrop->Colors()[0], engine::Color(1, 0, 0.2f, 1));
    EXPECT_EQ(backdrop->Colors()[1], engine::Color(0, 0.4f, 1, 0));
    EXPECT_EQ(backdrop->LandscapeUrl(), "https://cdn.example/sky_l.png");
    EXPECT_EQ(backdrop->PortraitUrl(), "https://cdn.example/sky_p.png");

    const auto* jar = dynamic_cast<const TipJarFurnitureDescriptorModifier*>(Furniture("jar")->DescriptorModifier().get());
    ASSERT_NE(jar, nullptr);
    EXPECT_EQ(jar->BackgroundColor(), std::optional<engine::Color>(engine::Color(0, 1, 0, 1)));

    const auto* machine =
        dynamic_cast<const UserGrabFurnitureDescriptorModifier*>(Furniture("machine")->DescriptorModifier().get());
    ASSERT_NE(machine, nullptr);
    // The colour is optional: the modifier exists but has no colour, which is not the same as
    // having no modifier.
    EXPECT_EQ(machine->Color(), std::nullopt);

    // The explicit empty modifier and no tag at all give none.
    EXPECT_EQ(Furniture("plain")->DescriptorModifier(), nullptr);
    EXPECT_EQ(Furniture("desk")->DescriptorModifier(), nullptr);
}

TEST(FurnitureDescriptorTagTest, ATagPastTheKnownModifiersGivesNone) {
    flatbuffers::FlatBufferBuilder builder;
    const auto backdrop = fbs::furniture::CreateFurnitureDescriptorModifierBackdrop(builder);
    fbs::furniture::FurnitureDescriptorBuilder table(builder);
    // Tag 5 lies past the known modifiers, while the offset leads to a real backdrop table. The
    // tag alone must decide, since reading the table as a guessed type would misread its fields.
    table.add_modifier_type(static_cast<fbs::furniture::AnyFurnitureDescriptorModifier>(5));
    table.add_modifier(backdrop.Union());
    builder.Finish(table.Finish());
    const FurnitureDescriptor descriptor(
        "odd", *flatbuffers::GetRoot<fbs::furniture::FurnitureDescriptor>(builder.GetBufferPointer()));
    EXPECT_EQ(descriptor.DescriptorModifier(), nullptr);
}

TEST(FurnitureTypeTest, EveryKindHasItsOwnNameAndOthersAreRefused) {
    std::set<int32_t> keys;
    // Seventeen values, 0 to 16. A new kind moves this bound, the expected set size and the
    // refused value 17 together.
    for (int value = 0; value <= 16; ++value) {
        const LocalizedString name = FurnitureTypeExtensions::DisplayName(static_cast<FurnitureType>(value));
        EXPECT_GE(name.Index, 0) << value;
        keys.insert(name.Index);
    }
    // The set drops repeats, so it reaches 17 just when no two kinds share an index.
    EXPECT_EQ(keys.size(), 17u);
    try {
        FurnitureTypeExtensions::DisplayName(static_cast<FurnitureType>(17));
        FAIL() << "no error";
    } catch (const base::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "type");
    }
}

// Entities

TEST(FurnitureEntityTest, EntitiesAreEqualByDescriptorAndBinding) {
    struct Case {
        FurnitureEntity a, b;
        bool equal;
    };
    // Both parts count, and ids are compared with their case: sofa and Sofa are different. Two
    // entities with an empty id are equal like other matching pairs.
    const Case cases[] = {
        {{"sofa", false}, {"sofa", false}, true},
        {{"sofa", true}, {"sofa", false}, false},
        {{"sofa", true}, {"Sofa", true}, false},
        {{"", false}, {"", false}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.DescriptorId() << " " << c.b.DescriptorId();
        if (c.equal) {
            // Equal entities have to hash alike, or unordered containers would fail to find them.
            EXPECT_EQ(std::hash<FurnitureEntity>{}(c.a), std::hash<FurnitureEntity>{}(c.b));
        }
    }
    // A hash need not tell unequal values apart in general, but this checks that the binding goes
    // into it, so the bound and the unbound sofa do not collide.
    EXPECT_NE(std::hash<FurnitureEntity>{}({"sofa", true}), std::hash<FurnitureEntity>{}({"sofa", false}));
}

TEST(FurnitureEntityTest, AWrittenEntityCarriesANewIdTheDescriptorAndTheBindingOnly) {
    const FurnitureEntity backdrop("backdrop-sky", true);
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(backdrop.Serialize(builder));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        ASSERT_TRUE(verifier.VerifyBuffer<fbs::furniture::FurnitureEntity>(nullptr));
        const auto* wire = flatbuffers::GetRoot<fbs::furniture::FurnitureEntity>(builder.GetBufferPointer());
        ASSERT_NE(wire->id(), nullptr);
        // Copied into a string, because the builder and its buffer are gone at the end of this
        // pass.
        ids.push_back(wire->id()->str());
        EXPECT_EQ(wire->descriptor_id()->str(), "backdrop-sky");
        EXPECT_TRUE(wire->account_bound());
        // Fields left out of the table read as null, which shows that a written entity carries
        // none of the state of a placed one.
        EXPECT_EQ(wire->position(), nullptr);
        EXPECT_EQ(wire->render_state(), nullptr);
        EXPECT_EQ(wire->owner_id(), nullptr);
        EXPECT_EQ(wire->modifiers(), nullptr);
        EXPECT_EQ(wire->metadata(), nullptr);
        EXPECT_EQ(wire->descriptor_version(), 0);
        // Equality looks at the descriptor and the binding, so the fresh id does not disturb the
        // round trip.
        EXPECT_EQ(FurnitureEntity(*wire), backdrop);
    }
    EXPECT_EQ(ids[0].size(), 24u);
    EXPECT_FALSE(ObjectId::Parse(ids[0]).IsEmpty());
    EXPECT_NE(ids[0], ids[1]);
}

// Rooms carry hundreds of entities: one without its ids still verifies, so
// that it cannot take the rest of the message down, and reads without a
// descriptor for the room to skip.
TEST(FurnitureEntityTest, AnEntityWithoutItsIdsStillVerifiesAndReadsWithoutDescriptor) {
    for (const bool withId : {false, true}) {
        flatbuffers::FlatBufferBuilder builder;
        const auto text = builder.CreateString("x");
        // Written with the raw table calls, field by field, so that one of the ids can be left
        // out. The string is made beforehand, as it cannot be created while a table is open.
        const auto start = builder.StartTable();
        if (withId)
            builder.AddOffset(fbs::furniture::FurnitureEntity::VT_ID, text);
        else
            builder.AddOffset(fbs::furniture::FurnitureEntity::VT_DESCRIPTOR_ID, text);
        builder.Finish(flatbuffers::Offset<fbs::furniture::FurnitureEntity>(builder.EndTable(start)));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        EXPECT_TRUE(verifier.VerifyBuffer<fbs::furniture::FurnitureEntity>(nullptr)) << withId;
        const auto* wire = flatbuffers::GetRoot<fbs::furniture::FurnitureEntity>(builder.GetBufferPointer());
        // With its own id but no descriptor id the entity reads an empty string; the other way
        // round the descriptor id x is kept.
        EXPECT_EQ(FurnitureEntity(*wire).DescriptorId(), withId ? "" : "x") << withId;
    }
}

// Items

class FurnitureItemTest : public FurnitureDescriptorTest {
protected:
    void SetUp() override {
        FurnitureDescriptorTest::SetUp();
        for (const auto& [id, descriptor] : _descriptors)
            _provider->Add(descriptor);
        _inventoryBytes = ReadFurnitureFixture("furniture_inventory");
        _inventory = &Open<fbs::user::Inventory>(_inventoryBytes);
    }

    const fbs::furniture::FurnitureItem& Wire(unsigned index) const { return *_inventory->furniture()->Get(index); }

    // The items below are built without being given a provider, so they find their descriptors
    // through the one registered here.
    test::RegisteredProvider _provider;
    std::vector<uint8_t> _inventoryBytes;
    const fbs::user::Inventory* _inventory = nullptr;
};

TEST_F(FurnitureItemTest, EachStockOfAWireItemCountsItsOwnCopies) {
    struct Case {
        unsigned index;
        bool accountBound;
        int32_t count, deployed;
        bool starred;
    };
    // Wire item 0 holds two stocks: 5 ordinary copies with 2 placed, and 3 bound ones with 1
    // placed. The flag picks the stock, and the star shows on the ordinary one alone. A stock with
    // no copies, as in the last row, reads as 0 and does not throw.
    const Case cases[] = {
        {0, false, 5, 2, true},
        {0, true, 3, 1, false},
        // Only account-bound pieces: the ordinary stock is empty.
        {1, true, 4, 0, false},
        {1, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.accountBound);
        const FurnitureItem item(Wire(c.index), c.accountBound, true);
        EXPECT_EQ(item.Type(), ItemType::Furniture);
        EXPECT_EQ(item.IsAccountBound(), c.accountBound);
        EXPECT_EQ(item.Count(), c.count);
        EXPECT_EQ(item.InUseCount(), c.deployed);
        // Copies placed in rooms cannot be traded.
        EXPECT_EQ(item.NonTradableCount(), c.deployed);
        EXPECT_EQ(item.IsStarred(), c.starred);
        EXPECT_EQ(item.Metadata(), nullptr);
        EXPECT_TRUE(item.IsInRemoteInventory());
    }
    const FurnitureItem desk(Wire(0), false, false);
    EXPECT_EQ(desk.UpdatedAt(), std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
    EXPECT_FALSE(desk.IsInRemoteInventory());
    // An item whose descriptor cannot be found throws from the constructor, so no item without a
    // descriptor comes into being this way.
    EXPECT_THROW(FurnitureItem(Wire(2), false, true), MissingDescriptorException);
}

TEST_F(FurnitureItemTest, ACopyKeepsTheStockButNotTheAcquisitionOrNewFlag) {
    FurnitureItem desk(Wire(0), true, true);
    // Both are set before copying, so that their absence in the copy comes from the copy
    // constructor and not from a fresh item's defaults.
    desk.SetAcquiredAt(std::chrono::system_clock::now());
    desk.SetIsNew(true);
    const FurnitureItem copy(desk);
    EXPECT_EQ(copy.DescriptorId(), "desk");
    EXPECT_TRUE(copy.IsAccountBound());
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.InUseCount(), 1);
    EXPECT_EQ(copy.UpdatedAt(), desk.UpdatedAt());
    EXPECT_TRUE(copy.IsInRemoteInventory());
    EXPECT_EQ(copy.AcquiredAt(), std::chrono::system_clock::time_point());
    EXPECT_FALSE(copy.IsNew());

    const FurnitureItem shown(Furniture("rug"));
    EXPECT_EQ(shown.Count(), 1);
    EXPECT_FALSE(shown.IsAccountBound());
    EXPECT_FALSE(shown.IsStarred());
    EXPECT_FALSE(shown.IsInRemoteInventory());
}

// A game item record of a kind and id, with an amount and a binding.
class GameItemBuffer {
public:
    GameItemBuffer(fbs::item::GameItemType type, const std::string& id, int32_t amount, bool accountBound) {
        _builder.Finish(fbs::item::CreateGameItemDirect(_builder, id.c_str(), type, amount, nullptr, nullptr, 0,
                                                        false, nullptr, false, accountBound));
    }
    GameItem Read() const {
        return GameItem(*flatbuffers::GetRoot<fbs::item::GameItem>(_builder.GetBufferPointer()), false);
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

TEST_F(FurnitureItemTest, AFurnitureGameItemBecomesAFurnitureItem) {
    // The buffer is a temporary that is gone after this statement, so a GameItem has to own what
    // it read and must not point into the table.
    const GameItem gameItem = GameItemBuffer(fbs::item::GameItemType::Furniture, "desk", 7, true).Read();
    // Taken before the conversion, which stamps the item, so the acquisition time cannot be
    // earlier.
    const auto before = std::chrono::system_clock::now();
    const auto item = std::dynamic_pointer_cast<FurnitureItem>(gameItem.ToItem(true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->TypedDescriptor(), Furniture("desk"));
    EXPECT_EQ(item->Count(), 7);
    EXPECT_TRUE(item->IsAccountBound());
    EXPECT_TRUE(item->IsInRemoteInventory());
    EXPECT_GE(item->AcquiredAt(), before);

    // Not cached, or cached as another kind: refused.
    EXPECT_THROW(GameItemBuffer(fbs::item::GameItemType::Furniture, "nowhere", 1, false).Read().ToItem(true),
                 MissingDescriptorException);
    // The egg is in the cache, but not as furniture, so the kind is at fault and the exception
    // differs from that for a missing descriptor.
    EXPECT_THROW(GameItemBuffer(fbs::item::GameItemType::Furniture, "egg", 1, false).Read().ToItem(true),
                 base::InvalidOperationException);
}

// Manager

class FurnitureManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, so it exists when CreateInstance runs and is destroyed after
    // the manager's handle.
    engine::Engine _engine;
    std::shared_ptr<FurnitureManager> _manager = engine::ScriptableObject::CreateInstance<FurnitureManager>();
};

TEST_F(FurnitureManagerTest, EachLayerTakesItsMaterialAndDoorsTheirOwn) {
    FurnitureManager::Materials materials{engine::Material::Create(), engine::Material::Create(),
                                          engine::Material::Create(), engine::Material::Create(),
                                          engine::Material::Create()};
    _manager->SetMaterials(materials);
    struct Case {
        RenderLayer layer;
        FurnitureType type;
        std::shared_ptr<engine::Material> expected;
    };
    // The door material applies on the WallDecor layer; a door on Wall or Floor takes that layer's
    // own, and one on Furniture takes Default. A layer with no known value, such as 9, falls back
    // to Default too.
    const Case cases[] = {
        {RenderLayer::WallDecor, FurnitureType::Door, materials.Door},
        {RenderLayer::WallDecor, FurnitureType::Portrait, materials.WallDecor},
        {RenderLayer::Wall, FurnitureType::Door, materials.Wall},
        {RenderLayer::Floor, FurnitureType::Door, materials.Floor},
        {RenderLayer::Furniture, FurnitureType::Door, materials.Default},
        {RenderLayer::Furniture, FurnitureType::Seating, materials.Default},
        {static_cast<RenderLayer>(9), FurnitureType::Door, materials.Default},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_manager->GetMaterialForLayer(c.layer, c.type), c.expected)
            << static_cast<int>(c.layer) << " " << static_cast<int>(c.type);
}

TEST_F(FurnitureManagerTest, SettingsStartAtTheirDefaults) {
    EXPECT_EQ(_manager->FloorExtrusionPixels(), 4);
    EXPECT_FLOAT_EQ(_manager->FlatFurnitureThreshold(), 0.02f);
    EXPECT_EQ(_manager->FurnitureTemplate(), nullptr);
    _manager->SetFloorExtrusionPixels(6);
    EXPECT_EQ(_manager->FloorExtrusionPixels(), 6);
}

TEST_F(FurnitureManagerTest, PictureIdsDifferByEveryPartOfTheirKey) {
    flatbuffers::FlatBufferBuilder builder;
    // A table without fields serves both descriptors, so they differ in nothing but the ids given
    // to the constructor.
    builder.Finish(fbs::furniture::CreateFurnitureDescriptor(builder));
    const auto* raw = flatbuffers::GetRoot<fbs::furniture::FurnitureDescriptor>(builder.GetBufferPointer());
    const FurnitureDescriptor table("table", *raw);
    const FurnitureDescriptor chair("chair", *raw);

    const ObjectId still = FurnitureManager::ImageCacheId(table, "default", IsoDirection::FrontRight, false);
    // The same key has to give the same id again, or a stored picture would not be found.
    EXPECT_EQ(still, FurnitureManager::ImageCacheId(table, "default", IsoDirection::FrontRight, false));
    // Pictures are assets of kind 4, which the id's first word carries.
    EXPECT_EQ(still.A(), 4 + 2);
    // Each entry changes one part of the key: the flag, the state name, the direction and the
    // descriptor, in that order.
    const ObjectId others[] = {
        FurnitureManager::ImageCacheId(table, "default", IsoDirection::FrontRight, true),
        FurnitureManager::ImageCacheId(table, "open", IsoDirection::FrontRight, false),
        FurnitureManager::ImageCacheId(table, "default", IsoDirection::BackLeft, false),
        FurnitureManager::ImageCacheId(chair, "default", IsoDirection::FrontRight, false),
    };
    // The set drops repeats: one id plus four others comes to 5 just when no two of them match.
    std::set<std::string> ids{still.ToString()};
    for (const ObjectId& other : others)
        ids.insert(other.ToString());
    EXPECT_EQ(ids.size(), 5u);
}

}  // namespace
}  // namespace ql
