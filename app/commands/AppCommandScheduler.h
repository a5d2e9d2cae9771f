#pragma once

#include <deque>
#include <memory>

#include "app/commands/IAppCommandScheduler.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInterfaces.h"

namespace ql::engine {
class Coroutine;
class Routine;
}  // namespace ql::engine

namespace ql {

class IAppCommandExecutor;
struct SessionBegin;
struct SessionEnd;

// The one place through which navigation happens. Commands wait in a queue
// in arrival order and run one per turn of a frame routine, each only once
// the client can show it: Start was called, the session module is present,
// connecting or connected with its socket up, an executor is installed and
// a command waits (IsReady, tested in that order, once per frame after the
// update step). Execute bypasses queue and readiness for screens that need
// the opened view at once.
//
// A run loop lives for one server session: SessionBegin starts it (ending
// one that still runs) and SessionEnd stops it. The queue outlives a lost
// or backgrounded session, but not a logout: a SessionEnd that is a logout
// drops the waiting commands, so one account's navigation never runs in the
// next account's session. A command that throws is reported (to the handlers
// of its exact type, else the log) and the loop goes on with the next one.
//
// Threading: main thread only, like the signals it listens to; the queue
// has no lock. Lifetime: a module; Unload clears the executor and the
// listeners and leaves the queue.
class AppCommandScheduler final : public Module<AppCommandScheduler>,
                                  public IModule,
                                  public IAppCommandScheduler {
public:
    using Interfaces = ModuleInterfaces<AppCommandScheduler, IAppCommandScheduler>;

    void SetExecutor(std::shared_ptr<IAppCommandExecutor> executor) override;
    void Start() override;
    void Stop();
    // Logs "Command.Schedule." and the command's type name, then queues it.
    // A null command throws ArgumentNullException before anything happens.
    void Schedule(std::shared_ptr<IAppCommand> command) override;
    // Runs the command now through the executor and returns what it
    // returns; throws InvalidOperationException without an executor.
    std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command);

    bool IsInitialized() const;
    bool IsReady() const;
    // The number of commands waiting.
    std::size_t QueuedCount() const { return _commands ? _commands->size() : 0; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);
    void StopRunLoop();
    // Takes the head of the queue and executes it.
    void RunNext();

    class ReadyWait;
    static engine::Routine RunLoop(std::weak_ptr<AppCommandScheduler> weak);

    std::unique_ptr<std::deque<std::shared_ptr<IAppCommand>>> _commands;
    std::shared_ptr<IAppCommandExecutor> _executor;
    bool _isStarted = false;
    std::shared_ptr<engine::Coroutine> _runLoop;
};

}  // namespace ql
