#pragma once

#include <memory>

namespace ql {

class VideoAdService;

// Signal payload: a video advert started or stopped.
struct VideoAdStateChanged {
    std::shared_ptr<VideoAdService> Service;
    bool IsPlaying = false;
};

}  // namespace ql
