#pragma once

#include <memory>

#include "engine/YieldInstruction.h"

namespace ql::engine {

class IEnumerator;
class MonoBehaviour;
class CustomYieldInstruction;

// The handle of a running routine, returned by MonoBehaviour::StartCoroutine.
// It is also a yield instruction: a routine that yields it resumes once the
// routine it names has ended. The engine resumes routines once per frame in
// Update.ScriptRunDelayedDynamicFrameRate, in the order they were started; a
// routine ends when its body returns or throws (the exception is logged),
// when it is stopped, or when its behaviour is destroyed or its scene object
// deactivated. Main thread only.
class Coroutine final : public YieldInstruction {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    Coroutine(Passkey, std::weak_ptr<MonoBehaviour> owner, std::unique_ptr<IEnumerator> routine);
    ~Coroutine() override;

    bool IsFinished() const noexcept { return _finished; }

private:
    friend class MonoBehaviour;
    friend class Engine;

    enum class Wait { NextFrame, ScaledTime, Realtime, Custom, Routine };

    // Runs the routine to its next yield and records what it waits for.
    void Advance();
    bool ReadyToResume();
    void Stop();

    std::weak_ptr<MonoBehaviour> _owner;
    std::unique_ptr<IEnumerator> _routine;
    std::shared_ptr<YieldInstruction> _current;
    Wait _wait = Wait::NextFrame;
    int _yieldFrame = 0;
    double _resumeAt = 0;
    bool _running = false;
    bool _finished = false;
};

}  // namespace ql::engine
