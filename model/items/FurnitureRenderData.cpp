/*
 * Translates the states in a furniture descriptor's wire table into views that the rest of the
 * program can index by state and direction. The render data walks the wire states, has four views
 * made for each distinct name, and appends them to one flat list. Each view shares a single state
 * object with its anchors. The direction helpers define the order within each group of four, so
 * the list's layout depends on them.
 */
#include "model/items/FurnitureRenderData.h"

#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/constants/Constants.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using fbs::geometry::IsoDirection;

// An absent vector reads as a default-constructed one, so callers need no null test.
engine::Vector3 ToVector(const fbs::geometry::Vec3* v) {
    return v ? engine::Vector3(v->x(), v->y(), v->z()) : engine::Vector3();
}

const fbs::furniture::FurnitureStateAngle* AngleOf(const fbs::furniture::FurnitureState& state,
                                                    IsoDirection direction) {
    switch (direction) {
        case IsoDirection::FrontRight:
            return state.front_right();
        case IsoDirection::FrontLeft:
            return state.front_left();
        case IsoDirection::BackLeft:
            return state.back_left();
        // BackRight has no case of its own; it is answered here, as would be a value outside the
        // four directions.
        default:
            return state.back_right();
    }
}

}  // namespace

// An absent list leaves its vector empty. FurnitureDescriptor::HasUseAction relies on this, since
// it tests whether VirtualWorld is empty.
FurnitureAction::FurnitureAction(const fbs::furniture::FurnitureAction& table) {
    if (const auto* vw = table.vw())
        for (const auto action : *vw)
            VirtualWorld.push_back(static_cast<fbs::furniture::FurnitureVWAction>(action));
    if (const auto* design = table.design())
        for (const auto action : *design)
            Design.push_back(static_cast<fbs::furniture::FurnitureDesignAction>(action));
    if (const auto* collision = table.collision())
        for (const auto action : *collision)
            Collision.push_back(static_cast<fbs::furniture::CollisionAction>(action));
}

int32_t IsoDirectionUtils::ToRenderIndex(IsoDirection direction) {
    switch (direction) {
        case IsoDirection::FrontRight:
            return 0;
        case IsoDirection::BackRight:
            return 1;
        case IsoDirection::BackLeft:
            return 2;
        case IsoDirection::FrontLeft:
            return 3;
    }
    throw base::NotImplementedException();
}

IsoDirection IsoDirectionUtils::FromRenderStateIndex(int32_t index) {
    // Position 6 gives 6 % 4 = 2, so BackLeft, here of the second state. Position -4 gives 0 and
    // so FrontRight, but -1 stays -1 and ends in the default case.
    switch (index % Constants::IsoDirectionCount) {
        case 0:
            return IsoDirection::FrontRight;
        case 1:
            return IsoDirection::BackRight;
        case 2:
            return IsoDirection::BackLeft;
        case 3:
            return IsoDirection::FrontLeft;
        default:
            throw base::NotImplementedException();
    }
}

FurnitureRenderState::FurnitureRenderState(std::shared_ptr<FurnitureState> state,
                                           std::vector<std::string> images,
                                           std::vector<FurnitureAnchor> anchors)
    : _state(std::move(state)), _images(std::move(images)), _anchors(std::move(anchors)) {}

std::shared_ptr<const FurnitureRenderState> FurnitureRenderState::MakeState(
    IsoDirection direction, const fbs::furniture::KeyFurnitureStatePair& pair) {
    const auto* value = pair.value();
    // A pair without a value and a state without this angle both end in a null view, so value can
    // be used freely after the test.
    const auto* angle = value ? AngleOf(*value, direction) : nullptr;
    if (!angle)
        return nullptr;

    // One object is shared by the view and all its anchors, so a change made to it through State()
    // is seen through each of them. It holds no pointer back, so there is no ownership cycle.
    auto state = std::make_shared<FurnitureState>();
    state->Name = pair.key() ? pair.key()->str() : std::string();
    state->IsActive = !value->inactive();
    // The wire counts milliseconds: 1500 becomes 1.5 seconds. Dividing as a float keeps the
    // fraction.
    state->CycleDuration = static_cast<float>(value->cycle_duration()) / 1000.0f;
    state->Direction = direction;
    // The wire's z runs the other way; bounds are extents, so only their
    // size counts.
    const engine::Vector3 bounds = ToVector(angle->max_bounds());
    state->Bounds = engine::Vector3(std::fabs(bounds.x), std::fabs(bounds.y), std::fabs(-bounds.z));

    std::vector<FurnitureAnchor> anchors;
    if (const auto* wireAnchors = angle->anchors()) {
        anchors.reserve(wireAnchors->size());
        int32_t index = 0;
        // A null wire anchor still takes an index and a default entry, so that an anchor's Index
        // equals its place in the list.
        for (const auto* wire : *wireAnchors) {
            FurnitureAnchor anchor;
            anchor.State = state;
            anchor.Index = index++;
            if (wire) {
                const engine::Vector3 position = ToVector(wire->position());
                // Unlike the bounds, a position keeps its sign, so z is really flipped: (1, 2, 3)
                // becomes (1, 2, -3).
                anchor.Position = engine::Vector3(position.x, position.y, -position.z);
                anchor.AvatarState = wire->avatar_state() ? wire->avatar_state()->str() : std::string();
                anchor.AvatarDirection = wire->iso_direction();
            }
            anchors.push_back(std::move(anchor));
        }
    }

    std::vector<std::string> images;
    if (const auto* files = angle->image_files()) {
        images.reserve(files->size());
        // A null file name becomes an empty string rather than being dropped, which keeps later
        // images at their wire positions.
        for (const auto* file : *files)
            images.push_back(file ? file->str() : std::string());
    }
    return std::make_shared<const FurnitureRenderState>(std::move(state), std::move(images),
                                                        std::move(anchors));
}

std::array<FurnitureRenderData::StatePtr, 4> FurnitureRenderData::EnumerateStates(
    const fbs::furniture::KeyFurnitureStatePair& pair) {
    // The place in the array is the render index, so the directions must come from
    // FromRenderStateIndex and not from the enum's own numeric order.
    std::array<StatePtr, 4> views;
    for (int32_t renderIndex = 0; renderIndex < 4; ++renderIndex)
        views[renderIndex] =
            FurnitureRenderState::MakeState(IsoDirectionUtils::FromRenderStateIndex(renderIndex), pair);
    return views;
}

FurnitureRenderData::FurnitureRenderData(const fbs::furniture::FurnitureDescriptor& raw) {
    const auto* pairs = raw.states();
    if (!pairs)
        return;
    // The set holds views into the wire buffer, not copies. That is enough because it lives only
    // for this constructor, while raw is still readable.
    std::unordered_set<std::string_view> seen;
    for (const auto* pair : *pairs) {
        // This test comes before the name is recorded, so an entry without a value does not claim
        // its name and a later entry of that name can still be used.
        if (!pair || !pair->value())
            continue;
        const std::string_view key = pair->key() ? pair->key()->string_view() : std::string_view();
        if (!seen.insert(key).second)
            continue;
        // Null views are appended as well. Skipping them would shift all later entries: the
        // BackLeft view of the second state must be at 4 * 1 + 2 = 6.
        for (auto& view : EnumerateStates(*pair))
            _states.push_back(std::move(view));
    }
}

}  // namespace ql
