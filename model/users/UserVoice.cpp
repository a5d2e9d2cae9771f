/*
 * Copies a speaker's mute and deafen state onto the user, marking it as a speaker first if needed,
 * and gathers what differed into one flag set.
 */
#include "model/users/User.h"
#include "protocol/Room_generated.h"

namespace ql {

void User::Update(const fbs::networking::socket::room::voice::VoiceSpeaker& speaker) {
    auto changed = UserProperty::None;
    if (!_isSpeaker) {
        _isSpeaker = true;
        changed = changed | UserProperty::Speaker;
    }
    if (_isMuted != speaker.is_muted()) {
        _isMuted = speaker.is_muted();
        changed = changed | UserProperty::Muted;
    }
    if (_isDeafened != speaker.is_deafened()) {
        _isDeafened = speaker.is_deafened();
        changed = changed | UserProperty::Deafened;
    }
    // One call carries the whole update; with nothing different it still runs, with None.
    Dispatch(changed);
}

}  // namespace ql
