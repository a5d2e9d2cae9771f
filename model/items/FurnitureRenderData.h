#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/items/FurnitureScene.h"

namespace fbs::furniture {
struct FurnitureDescriptor;
struct KeyFurnitureStatePair;
}  // namespace fbs::furniture

namespace ql {

// The four views of a state are kept going round the piece: FrontRight,
// BackRight, BackLeft, FrontLeft (render index 0 to 3).
class IsoDirectionUtils {
public:
    // NotImplementedException for a value outside the four directions.
    static int32_t ToRenderIndex(IsoDirection direction);
    // The direction of a position in a render data's States: the render
    // index is the position modulo 4, keeping the sign, so a negative
    // position that is not a multiple of 4 raises NotImplementedException.
    static IsoDirection FromRenderStateIndex(int32_t index);
};

// One view of one state: the state as seen in that direction, its image
// files and its avatar anchors, in wire order.
class FurnitureRenderState {
public:
    FurnitureRenderState(std::shared_ptr<FurnitureState> state, std::vector<std::string> images,
                         std::vector<FurnitureAnchor> anchors);

    // Null when the wire state has no look in that direction.
    static std::shared_ptr<const FurnitureRenderState> MakeState(
        IsoDirection direction, const fbs::furniture::KeyFurnitureStatePair& pair);

    const std::shared_ptr<FurnitureState>& State() const { return _state; }
    const std::vector<std::string>& Images() const { return _images; }
    const std::vector<FurnitureAnchor>& Anchors() const { return _anchors; }

private:
    std::shared_ptr<FurnitureState> _state;
    std::vector<std::string> _images;
    std::vector<FurnitureAnchor> _anchors;
};

// The views of a descriptor's states: four entries per distinct state name
// (first appearance on the wire wins), entry 4k + r being the k-th state in
// the direction of render index r, null where the state has no such view.
class FurnitureRenderData {
public:
    using StatePtr = std::shared_ptr<const FurnitureRenderState>;

    explicit FurnitureRenderData(const fbs::furniture::FurnitureDescriptor& raw);

    // The four views of one wire state in render index order, missing ones
    // null.
    static std::array<StatePtr, 4> EnumerateStates(const fbs::furniture::KeyFurnitureStatePair& pair);

    const std::vector<StatePtr>& States() const { return _states; }

private:
    std::vector<StatePtr> _states;
};

}  // namespace ql
