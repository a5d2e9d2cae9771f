/*
 * Answers questions about signal payloads: whether a session ended by logout, and who is speaking
 * in a voice channel.
 */
#include "app/networking/LogoutException.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/VoiceSpeakersUpdated.h"

namespace ql {

bool SessionEnd::Logout() const {
    if (!Exception)
        return false;
    try {
        // An exception_ptr does not reveal its type, so it is rethrown and caught here; types
        // derived from LogoutException count too.
        std::rethrow_exception(Exception);
    } catch (const LogoutException&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool VoiceSpeakersUpdated::IsSpeaking(const std::optional<std::string>& userId) const {
    if (!userId)
        return false;
    for (const auto& speaker : Speakers)
        if (speaker.Id == userId && speaker.IsSpeaking())
            return true;
    return false;
}

// Volumes 0.4, 0.7, 0.7 give the second speaker. Silent entries are skipped before isMuted is
// asked, and the result is a copy.
std::optional<SpeakingUser> VoiceSpeakersUpdated::LoudestSpeaker(
    const std::function<bool(const std::optional<std::string>&)>& isMuted) const {
    const SpeakingUser* loudest = nullptr;
    for (const auto& speaker : Speakers) {
        if (!speaker.IsSpeaking() || isMuted(speaker.Id))
            continue;
        // Strictly louder only, so the earliest of equals stays.
        if (!loudest || speaker.NormalizedVolume() > loudest->NormalizedVolume())
            loudest = &speaker;
    }
    if (!loudest)
        return std::nullopt;
    return *loudest;
}

}  // namespace ql
