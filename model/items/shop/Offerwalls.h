#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/localization/LocalizedString.h"

namespace fbs::user {
struct UserSessionMetadata;
}

namespace ql {

namespace engine {
class Texture2D;
}

namespace Shop {

// Which feature asked for a rewarded video.
enum class VideoAdSource : int32_t {
    DailyVideoReward = 0,
    Gacha = 1,
    LuckyWheel = 2,
    // The video cell beside the offerwalls.
    CashShop = 3,
};

namespace Offerwalls {

// The user a provider credits the rewards to.
class UserIdentity {
public:
    // The session's local user's id; empty without a local user or id.
    explicit UserIdentity(const fbs::user::UserSessionMetadata& metadata);

    const std::string& UserId() const { return _userId; }

private:
    std::string _userId;
};

// The base of every offerwall provider. Providers are adapters to the
// advertising SDKs and live with them; the offerwall service loads them and
// tells them who the user is.
class Offerwall {
public:
    explicit Offerwall(LocalizedString labelTitle) : _labelTitle(labelTitle) {}
    virtual ~Offerwall() = default;
    Offerwall(const Offerwall&) = delete;
    Offerwall& operator=(const Offerwall&) = delete;

    // The caption the provider is listed under.
    LocalizedString LabelTitle() const { return _labelTitle; }

    virtual std::shared_ptr<engine::Texture2D> Icon() const = 0;
    virtual void Load() = 0;
    virtual void SetUserIdentity(const UserIdentity& identity) = 0;
    virtual void ShowOfferwallAd() = 0;

private:
    LocalizedString _labelTitle;
};

// Where a rewarded video is shown: the placement name and the extra data
// the ad SDK receives with the ad.
class VideoAdPlacement {
public:
    VideoAdPlacement(std::string id, std::optional<std::string> customData)
        : _id(std::move(id)), _customData(std::move(customData)) {}

    const std::string& Id() const { return _id; }
    const std::optional<std::string>& CustomData() const { return _customData; }

    static VideoAdPlacement LuckyWheel();
    // The grab's id travels as "gacha_id:<id>;", empty ids included.
    static VideoAdPlacement Gacha(const std::string& gachaId);
    // The video cell beside the offerwalls.
    static VideoAdPlacement Offerwall();
    // The daily gifts' video.
    static VideoAdPlacement RewardedVideo();

private:
    std::string _id;
    std::optional<std::string> _customData;
};

// Why a video ad failed, and whether the screen may offer a retry.
class VideoAdError {
public:
    VideoAdError(LocalizedString title, std::string message, bool hasRetry)
        : _title(title), _message(std::move(message)), _hasRetry(hasRetry) {}
    // The message in the user's language now; never offers a retry.
    VideoAdError(LocalizedString title, LocalizedString message);

    LocalizedString Title() const { return _title; }
    const std::string& Message() const { return _message; }
    bool HasRetry() const { return _hasRetry; }

private:
    LocalizedString _title;
    std::string _message;
    bool _hasRetry;
};

// The rewarded-video service. The SDK gets the service's ad unit, the
// placement's id as the placement name and its custom data.
class VideoAdService {
public:
    virtual ~VideoAdService() = default;

    virtual void PreloadVideoAd() = 0;
    virtual void StopLoadingAdToPlay() = 0;
    virtual void ShowVideoAd(const VideoAdPlacement& placement, std::function<void()> onStarted,
                             std::function<void()> onSuccess, std::function<void(const VideoAdError&)> onFailure,
                             VideoAdSource source) = 0;
};

}  // namespace Offerwalls
}  // namespace Shop
}  // namespace ql
