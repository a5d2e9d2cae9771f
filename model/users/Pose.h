#pragma once

#include <flatbuffers/flatbuffers.h>

#include <string>

#include "protocol/Models_generated.h"

namespace ql {

// The frozen moment of an emote shown on a profile or a text post.
// Read-only once built.
class Pose {
public:
    using Direction = fbs::geometry::IsoDirection;

    explicit Pose(const fbs::user::Pose& fbs);
    Pose(std::string animationId, float frameTime, Direction faceDirection);

    const std::string& AnimationId() const { return _animationId; }
    float FrameTime() const { return _frameTime; }
    Direction FaceDirection() const { return _faceDirection; }

    flatbuffers::Offset<fbs::user::Pose> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

private:
    std::string _animationId;
    float _frameTime = 0;
    Direction _faceDirection = Direction::FrontRight;
};

}  // namespace ql
