#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace fbs::user {
enum class UserFeatureContent : uint8_t;
struct UserSessionMetadata;
}  // namespace fbs::user

namespace ql {

class AsyncContext;
struct SessionEnd;
struct SessionMetadata;

// The server features switched on for the signed-in user, as each
// session's metadata lists them; none between sessions.
//
// Threading: main thread only.
class FeatureManager final : public Module<FeatureManager>, public IModule {
public:
    using Feature = fbs::user::UserFeatureContent;

    FeatureManager();
    ~FeatureManager() override;

    bool IsEnabled(Feature feature) const;
    // In the metadata's order, repeats and NONE entries included.
    const std::vector<Feature>& Features() const { return _features; }
    // Replaces the list with the features of the metadata's user part.
    void SetFeatures(const fbs::user::UserSessionMetadata& metadata);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionMetadata(const SessionMetadata& signal);
    void OnSessionEnd(const SessionEnd& signal);

    std::vector<Feature> _features;
};

}  // namespace ql
