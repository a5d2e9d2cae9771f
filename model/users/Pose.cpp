#include "model/users/Pose.h"

#include <utility>

namespace ql {

Pose::Pose(const fbs::user::Pose& fbs)
    : _animationId(fbs.animation_id() ? fbs.animation_id()->str() : std::string()),
      _frameTime(fbs.frame_time()),
      _faceDirection(fbs.face_direction()) {}

Pose::Pose(std::string animationId, float frameTime, Direction faceDirection)
    : _animationId(std::move(animationId)), _frameTime(frameTime), _faceDirection(faceDirection) {}

flatbuffers::Offset<fbs::user::Pose> Pose::Serialize(flatbuffers::FlatBufferBuilder& builder) const {
    // The animation id is a required field, so it is written even when empty.
    const auto animationId = builder.CreateString(_animationId);
    return fbs::user::CreatePose(builder, animationId, _frameTime, _faceDirection);
}

}  // namespace ql
