/*
 * Supplies the fixed ad placements, of which only the grab's carries custom data, and fills the
 * user identity and the video error from their sources.
 */
#include "model/items/shop/Offerwalls.h"

#include "protocol/Models_generated.h"

namespace ql::Shop::Offerwalls {

UserIdentity::UserIdentity(const fbs::user::UserSessionMetadata& metadata) {
    if (const auto* user = metadata.local_user(); user && user->id())
        _userId = user->id()->str();
}

VideoAdPlacement VideoAdPlacement::LuckyWheel() {
    return VideoAdPlacement("shop/adwaterfall-luckywheel", std::nullopt);
}

VideoAdPlacement VideoAdPlacement::Gacha(const std::string& gachaId) {
    return VideoAdPlacement("shop/adwaterfall-gachavid", "gacha_id:" + gachaId + ";");
}

VideoAdPlacement VideoAdPlacement::Offerwall() {
    return VideoAdPlacement("user/adwaterfall-shopvideo", std::nullopt);
}

VideoAdPlacement VideoAdPlacement::RewardedVideo() {
    return VideoAdPlacement("shop/adwaterfall-advidrewards", std::nullopt);
}

// The message becomes plain text here and keeps the language of this moment, while the title stays
// a LocalizedString.
VideoAdError::VideoAdError(LocalizedString title, LocalizedString message)
    : _title(title), _message(message.ToString()), _hasRetry(false) {}

}  // namespace ql::Shop::Offerwalls
