#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"

namespace fbs::clothing {
enum class ClothingGroupType : int8_t;
}  // namespace fbs::clothing

namespace ql {

// Values many screens and the room renderer share: style class names,
// input limits, the isometric tile geometry and depth layering of the 2D
// room, a few enumeration sizes, the avatar's face states and idle
// animations, the closet's filter groups and the persistent data path.
// PersistentDataPath is set once by Initialize on the main thread at start-up
// and read anywhere after.
class Constants {
public:
    // Style classes.
    static constexpr const char* UssHidden = "hidden";
    static constexpr const char* UssIconMissingPreview = "missing-preview";
    static constexpr const char* UssOverlay = "overlay";
    static constexpr const char* UssCentered = "m-a";
    static constexpr const char* UssAnimating = "animating";
    static constexpr const char* UssAnimatingOpen = "animating-open";
    static constexpr const char* UssAnimatingClose = "animating-close";
    static constexpr const char* UssOpened = "opened";
    static constexpr const char* UssRarityBackground = "rarity-bg";
    static constexpr const char* UssButtonPrimary = "button-primary";
    static constexpr const char* UssButtonPrimary25 = "button-primary-25";
    static constexpr const char* UssButtonPrimaryTextNoOutline = "button-primary-text-no-outline";
    static constexpr const char* UssButtonSecondary = "button-secondary";
    static constexpr const char* UssButtonSecondary25 = "button-secondary-25";
    static constexpr const char* UssButtonDestructive = "button-destructive";
    static constexpr const char* UssButtonDefault = "button-default";
    static constexpr const char* UssButtonDefaultTransparent = "button-default-transparent";
    static constexpr const char* UssButtonTertiaryStrawberry = "button-tertiary-strawberry";
    static constexpr const char* UssButtonTertiaryBanana = "button-tertiary-banana";
    // The class the UI toolkit gives a scroll view's content viewport.
    static constexpr const char* UssScrollViewContentViewport = "scroll-view__content-viewport";

    // Limits and sizes.
    static constexpr int MinUserNameLength = 3;
    static constexpr int MaxUserDisplayNameLength = 30;
    static constexpr int MaxBioLength = 400;
    static constexpr int MinRoomNameLength = 3;
    static constexpr int MaxRoomNameLength = 40;
    static constexpr int MaxRoomDescriptionLength = 512;
    static constexpr int MaxUploadSize = 960;
    static constexpr int ThumbnailSize = 212;
    static constexpr int Room3DMinDimension = 8;
    static constexpr int Room3DMaxDimension = 50;
    static constexpr int AtlasPadding = 4;
    static constexpr int AtlasPaddingHalf = 2;
    static constexpr engine::Vector2 ScrollingVelocityThreshold{0, 1400};
    static constexpr float ScrollToTopAnimationDuration = 0.5f;

    // Isometric geometry and depth layering of the 2D room.
    static constexpr float ReferenceDPI = 163;
    static constexpr float PixelsPerUnit = 192;
    static constexpr float PixelsPerUnitUp = 120;
    static constexpr float TilePixelWidth = 192;
    static constexpr float TilePixelHeight = 91;
    static constexpr float TileMaxHeight = 100;
    static constexpr float TileHeightMaxOffset = 0.1f;
    static constexpr float PixelToWorldUnits = 1.41421356f / 192;
    static constexpr float DepthOffset_TopLayer_Start = 0;
    static constexpr float DepthOffset_TopLayer_End = 0.1f;
    static constexpr float DepthOffset_Dynamic_Start = 0.1f;
    static constexpr float DepthOffset_Dynamic_End = 0.9f;
    static constexpr float DepthOffset_Base_Start = 0.9f;
    static constexpr float DepthOffset_Base_End = 1;
    // Computed in 32-bit arithmetic, as the renderer does: 0.79999995.
    static constexpr float DepthOffset_Dynamic_Range = DepthOffset_Dynamic_End - DepthOffset_Dynamic_Start;
    static constexpr float DepthOffset_Dynamic_HeightRange = 0.1f;
    static constexpr float DepthOffset_Dynamic_NudgeRange = 0.05f;
    // 0.6499999, for the same reason.
    static constexpr float DepthOffset_Dynamic_DistanceRange =
        DepthOffset_Dynamic_Range - DepthOffset_Dynamic_HeightRange - DepthOffset_Dynamic_NudgeRange;
    static constexpr float TileMaxDepthOffset = 0.707f;
    static constexpr float DynamicObjectMaxDistance = 1.414f;
    static constexpr float DepthOffsetFactor = 0.01f;

    // Other values.
    static constexpr const char* FileUrlProtocol = "file:///";
    static constexpr const char* FeatureRoom3D = "Room3D";
    static constexpr const char* FeatureArtTool = "ArtTool";
    static constexpr const char* FeatureFullCloset = "FullCloset";
    static constexpr const char* AnimationIdle = "idle";
    static constexpr const char* AnimationSleepy = "emote-tired";
    static constexpr char LuaEventControlChar = '|';
    static constexpr std::chrono::sys_seconds UnixEpoch{};
    static const std::set<std::string>& AvatarMouthStates();
    static constexpr std::array<const char*, 8> AvatarEyeStates{
        "LeftEye",  "LeftEyeClosed",  "LeftLash",  "LeftPupil",
        "RightEye", "RightEyeClosed", "RightLash", "RightPupil"};
    static const std::set<std::string>& AvatarRandomIdleAnimationsSet();
    static const std::vector<std::string>& AvatarRandomIdleAnimations();
    // The clothing groups the closet filters by, in the order it lists them.
    static const std::array<fbs::clothing::ClothingGroupType, 12>& FilterTypeGroups();
    static constexpr const char* DefaultFilterId = "all_default";
    static constexpr const char* LocalBodySizeIdPrefix = "humanoid-size";
    static constexpr const char* DefaultBodySizeId = "humanoid-size-default";
    // {0} is the article's path.
    static constexpr const char* SupportUrl = "https://help.quillmar.com/hc/articles/{0}";
    static constexpr const char* AppStoreUrl =
        "https://play.google.com/store/apps/details?id=com.zk.quillmar";

    // Member counts of enumerations defined with the models that own them.
    static constexpr int IsoDirectionCount = 4;
    static constexpr int ItemDescriptorTypeCount = 9;
    static constexpr int CharacterSideCount = 2;
    static constexpr int CharacterAnimationTypeCount = 9;
    static constexpr int CharacterAttributeTypeCount = 13;
    static constexpr int ClothingTypeCount = 32;
    static constexpr int ClothingGroupTypeCount = 16;
    static constexpr int ItemRarityCount = 7;
    static constexpr int AnnouncementTypeCount = 4;

    // Empty until Initialize.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // Takes the engine's persistent data folder; needs a running engine.
    static void Initialize();

    // One of AvatarRandomIdleAnimations, each as likely.
    static const std::string& RandomAvatarIdleAnimation();
};

}  // namespace ql
