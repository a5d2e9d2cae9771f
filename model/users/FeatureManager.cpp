/*
 * Keeps the feature list in step with the session through two signals. Session metadata replaces
 * the whole list, and the session's end empties it. IsEnabled searches whatever the last signal
 * left, so before the first metadata it answers false.
 */
#include "model/users/FeatureManager.h"

#include <algorithm>

#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "protocol/Models_generated.h"

namespace ql {

FeatureManager::FeatureManager() = default;
FeatureManager::~FeatureManager() = default;

base::Task<> FeatureManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    Signal<>::AddListener<SessionMetadata>({this, &FeatureManager::OnSessionMetadata});
    Signal<>::AddListener<SessionEnd>({this, &FeatureManager::OnSessionEnd});
    co_return;
}

// Mirrors LoadAsync: a listener added there needs its removal here, as one left behind would still
// refer to this object.
void FeatureManager::Unload() {
    Signal<>::RemoveListener<SessionMetadata>({this, &FeatureManager::OnSessionMetadata});
    Signal<>::RemoveListener<SessionEnd>({this, &FeatureManager::OnSessionEnd});
    _features.clear();
}

bool FeatureManager::IsEnabled(Feature feature) const {
    return std::find(_features.begin(), _features.end(), feature) != _features.end();
}

// Clears first, so metadata without a feature vector leaves nothing enabled. Holding A and B and
// receiving B and C gives B and C.
void FeatureManager::SetFeatures(const fbs::user::UserSessionMetadata& metadata) {
    _features.clear();
    if (const auto* features = metadata.features())
        for (const auto* feature : *features)
            if (feature)
                _features.push_back(feature->content_type());
}

void FeatureManager::OnSessionMetadata(const SessionMetadata& signal) {
    // Metadata without a user part switches everything off rather than
    // keeping the last session's features.
    if (signal.User)
        SetFeatures(*signal.User);
    else
        _features.clear();
}

void FeatureManager::OnSessionEnd(const SessionEnd&) {
    _features.clear();
}

}  // namespace ql
