#pragma once

#include "engine/rendering/RTHandle.h"
#include "engine/rendering/RenderTextureDescriptor.h"

namespace ql::engine {

// Where in the frame a pass runs; passes run in rising order.
enum class RenderPassEvent : int {
    BeforeRendering = 0,
    AfterRenderingOpaques = 300,
    AfterRenderingTransparents = 500,
    AfterRendering = 1000,
};

enum class CameraType : int { Game = 1, SceneView = 2, Preview = 4, VR = 8, Reflection = 16 };

// What a pass asks to read before it runs.
enum class ScriptableRenderPassInput : int { None = 0, Depth = 1, Normal = 2, Color = 4, Motion = 8 };

// The camera being rendered.
struct CameraData {
    CameraType cameraType = CameraType::Game;
    RenderTextureDescriptor cameraTargetDescriptor;
};

class ScriptableRenderer;

// What the pipeline hands to features and passes for one camera.
struct RenderingData {
    CameraData cameraData;
    ScriptableRenderer* renderer = nullptr;
};

}  // namespace ql::engine
