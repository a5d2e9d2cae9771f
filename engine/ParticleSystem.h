#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/math/Color.h"

namespace ql::engine {

class Transform;

enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };

// A particle effect, as far as it is needed headless: whether it plays, how
// many particles are alive and its start colour. Play starts emitting (a
// burst of Emission particles); Stop ends emitting and, with
// StopEmittingAndClear, drops the live particles; both reach the particle
// systems of child objects when asked to. Nothing simulates particles over
// time here: a system plays until it is stopped. Main thread only.
class ParticleSystem final : public Component {
public:
    bool isPlaying() const noexcept { return _playing; }
    int particleCount() const noexcept { return _particles; }
    int Emission = 10;
    Color startColor = Color::White();

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);

    // A copy of the original's scene object, with its child objects and
    // their particle systems, under the parent (a root when null); the copy
    // is active and not playing.
    static std::shared_ptr<ParticleSystem> Instantiate(const ParticleSystem& original, Transform* parent);

private:
    template <class F>
    void ForEach(bool withChildren, F&& action);

    bool _playing = false;
    int _particles = 0;
};

}  // namespace ql::engine
