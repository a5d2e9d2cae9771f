/*
 * Owns the running engine's state and drives its frames. Step runs the player loop tree, whose
 * entries call back into Engine: input, Start, fixed updates, Update, routines, posted work,
 * LateUpdate, then queued destroys. Behaviours sit in one list whose slots are emptied during a
 * walk and closed up later, so hooks may add or destroy behaviours freely. Exceptions from loop
 * entries, listeners and waits are logged so that the rest of the frame goes on. Construction
 * installs the main synchronization context and the globals; destruction raises quitting, tears
 * objects down, saves preferences and undoes both.
 */
#include "engine/Engine.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "base/DurableFile.h"
#include "base/Exceptions.h"
#include "base/QueueSynchronizationContext.h"
#include "engine/Coroutine.h"
#include "engine/Debug.h"
#include "engine/EngineState.h"
#include "engine/GameObject.h"
#include "engine/InputDevice.h"
#include "engine/MonoBehaviour.h"
#include "engine/PlayerLoopTypes.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Panel.h"

namespace ql::engine {

namespace {

// Both are set late in the constructor and cleared late in the destructor, so code run during
// teardown still finds the engine.
Engine* g_instance = nullptr;
detail::EngineState* g_state = nullptr;

// Destroying may queue more destroys (from OnDestroy); they are handled in
// the same end of frame, up to this many rounds.
constexpr int kMaxDestroyRounds = 100;

// Scratch folders of this engine are named after the process, so one left by
// a run that was killed can be told from one of a run still going.
constexpr std::string_view kScratchPrefix = "ql-engine-run-";

void RemoveLeftoverScratchFolders(const std::filesystem::path& temp) {
    std::error_code ec;
    std::filesystem::directory_iterator it(temp, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0)
            continue;
        // What follows the prefix starts with the process id: "ql-engine-run-4242-AbC123" is
        // tested as "4242-AbC123".
        if (!base::DurableFile::LeftByAGoneProcess(std::string_view(name).substr(kScratchPrefix.size())))
            continue;
        // Only folders this user owns: another user's scratch is theirs to clean.
        struct stat info {};
        // lstat does not follow symbolic links, so a link with a matching name is not taken for a
        // folder and is skipped.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // A folder that cannot be removed does not stop the engine from starting.
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
}

std::filesystem::path MakeOwnedRoot() {
    const auto temp = std::filesystem::temp_directory_path();
    RemoveLeftoverScratchFolders(temp);
    std::string pattern =
        (temp / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters inside pattern itself, so afterwards pattern holds the
    // path of the created folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw base::IOException("Cannot create the engine's temporary folder under " + temp.string());
    }
    return pattern;
}

template <class Label>
PlayerLoopSystem Phase(std::vector<PlayerLoopSystem> systems) {
    PlayerLoopSystem phase;
    phase.type = LoopLabel::Of<Label>();
    phase.subSystemList = std::move(systems);
    phase.hasSubSystemList = true;
    return phase;
}

template <class Label>
PlayerLoopSystem System(Engine* engine, void (Engine::*method)()) {
    PlayerLoopSystem system;
    system.type = LoopLabel::Of<Label>();
    // Binds the bare engine pointer, so a copy of this entry must not be run after the engine is
    // gone.
    system.updateDelegate = base::Delegate<void()>(engine, method);
    return system;
}

// Runs an entry's own delegate before its children, depth first. A delegate that throws is logged,
// and its children and the entries after it still run.
void RunEntry(const PlayerLoopSystem& entry) {
    if (entry.updateDelegate) {
        try {
            entry.updateDelegate();
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    for (const auto& child : entry.subSystemList)
        RunEntry(child);
}

// Runs `hook` over the behaviours listed when the walk begins, in the order
// added: one added during the walk waits for the next phase, and one
// destroyed during it is skipped from then on.
template <class F>
void ForEachBehaviour(detail::EngineState& state, F&& hook) {
    // Gaps are closed only when no walk is under way, since closing them shifts the indexes an
    // outer walk is using.
    if (state.behaviourWalks == 0 && state.behavioursHaveGaps)
        detail::BehaviourList::CloseGaps(state);
    // Counts the walk in and out even if a hook throws. The outermost walk to end lets go of the
    // behaviours kept alive by Remove.
    struct Walk {
        detail::EngineState& state;
        explicit Walk(detail::EngineState& s) : state(s) { ++state.behaviourWalks; }
        ~Walk() {
            if (--state.behaviourWalks == 0)
                state.tornDownDuringWalk.clear();
        }
    } walk(state);
    const std::size_t count = state.behaviours.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexed each time: hooks may add behaviours, which may move the list.
        if (MonoBehaviour* b = state.behaviours[i])
            hook(*b);
    }
}

}  // namespace

namespace detail {

void BehaviourList::Add(EngineState& state, MonoBehaviour& behaviour) {
    if (behaviour._listIndex != MonoBehaviour::kNotListed)
        return;
    // Remembering the slot lets Remove find the behaviour without a search; CloseGaps must keep it
    // up to date.
    behaviour._listIndex = state.behaviours.size();
    state.behaviours.push_back(&behaviour);
    // unstartedBehaviours counts listed behaviours whose Start has not run; one listed again after
    // starting is not counted.
    if (!behaviour._started)
        ++state.unstartedBehaviours;
}

void BehaviourList::Remove(EngineState& state, MonoBehaviour& behaviour) {
    const std::size_t index = behaviour._listIndex;
    if (index == MonoBehaviour::kNotListed)
        return;
    behaviour._listIndex = MonoBehaviour::kNotListed;
    if (index < state.behaviours.size() && state.behaviours[index] == &behaviour) {
        // The slot is emptied, not erased, so a running walk keeps its place: removing B from A,
        // B, C leaves A, null, C, and C is still reached at index 2.
        state.behaviours[index] = nullptr;
        state.behavioursHaveGaps = true;
        if (!behaviour._started)
            --state.unstartedBehaviours;
    }
    if (state.behaviourWalks > 0) {
        // A behaviour may be removed from inside its own hook, so a reference is held until the
        // walks end. The lock gives null if its last owner is already gone.
        if (auto self = std::static_pointer_cast<MonoBehaviour>(behaviour.weak_from_this().lock()))
            state.tornDownDuringWalk.push_back(std::move(self));
    }
}

void BehaviourList::CloseGaps(EngineState& state) {
    auto& all = state.behaviours;
    std::size_t kept = 0;
    for (MonoBehaviour* b : all) {
        if (b == nullptr)
            continue;
        // Kept entries move down in their old order: A, null, C becomes A, C, with C's index going
        // from 2 to 1.
        b->_listIndex = kept;
        all[kept++] = b;
    }
    all.resize(kept);
    state.behavioursHaveGaps = false;
}

void BehaviourList::Clear(EngineState& state) {
    for (MonoBehaviour* b : state.behaviours) {
        // Resets the index so that a behaviour outliving the engine does not claim a slot in a
        // list that is gone.
        if (b)
            b->_listIndex = MonoBehaviour::kNotListed;
    }
    state.behaviours.clear();
    state.behavioursHaveGaps = false;
    state.unstartedBehaviours = 0;
    state.tornDownDuringWalk.clear();
}

EngineState* CurrentState() noexcept {
    return g_state;
}

EngineState& RequireState(const char* what) {
    if (!g_state)
        throw base::InvalidOperationException(std::string(what) + " needs a running Engine.");
    return *g_state;
}

}  // namespace detail

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : _state(std::make_unique<detail::EngineState>()) {
    if (g_instance)
        throw base::InvalidOperationException("Only one Engine may be alive at a time.");
    auto& s = *_state;
    s.mainThread = std::this_thread::get_id();
    // Input scripted for an earlier engine is not this one's.
    InputDevice::Current().Reset();

    // One missing path is enough to need the scratch folder; the paths that were given are still
    // used as they are.
    if (options.temporaryCachePath.empty() || options.persistentDataPath.empty() ||
        options.streamingAssetsPath.empty()) {
        s.ownedRoot = MakeOwnedRoot();
    }
    auto pick = [&s](const std::filesystem::path& given, const char* sub, bool create) {
        std::filesystem::path path = given.empty() ? s.ownedRoot / sub : given;
        // A default folder is created in every case, a given one only when create is set, so a
        // given streaming assets path is left untouched.
        if (given.empty() || create)
            std::filesystem::create_directories(path);
        return path;
    };
    try {
        s.temporaryCachePath = pick(options.temporaryCachePath, "TemporaryCache", true);
        s.persistentDataPath = pick(options.persistentDataPath, "PersistentData", true);
        s.streamingAssetsPath = pick(options.streamingAssetsPath, "StreamingAssets", false);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the scratch folder has to be
        // removed here.
        std::error_code ignored;
        if (!s.ownedRoot.empty())
            std::filesystem::remove_all(s.ownedRoot, ignored);
        throw;
    }

    s.mainContext = std::make_shared<base::QueueSynchronizationContext>();
    s.mainContext->SetErrorHandler([](std::exception_ptr e) { Debug::LogException(e); });
    // Kept so that the destructor can put the caller's context back.
    s.previousContext = base::SynchronizationContext::CurrentShared();
    base::SynchronizationContext::SetCurrent(s.mainContext);

    Time::Reset();
    BuildDefaultLoop();
    // The current loop is a separate copy, so replacing it leaves defaultLoop intact.
    s.currentLoop = std::make_shared<const PlayerLoopSystem>(s.defaultLoop);

    g_instance = this;
    g_state = _state.get();

    s.prefs.path = s.persistentDataPath / "PlayerPrefs.json";
    s.prefs.Load();
}

Engine::~Engine() {
    auto& s = *_state;
    // Quitting listeners run first, while the objects and the main context still exist; an earlier
    // Quit is not repeated.
    if (!s.quittingRaised)
        Quit();
    s.mainContext->DrainUntilEmpty();
    s.coroutines.clear();
    // Works on a copy because destroying objects may change s.objects. Root objects go first, and
    // the second pass takes whatever is still listed.
    const auto objects = s.objects;
    for (const auto& go : objects) {
        if (Object::IsAlive(go) && go->transform() && go->transform()->Parent() == nullptr)
            Object::DestroyImmediate(go.get());
    }
    for (const auto& go : std::vector(s.objects))
        Object::DestroyImmediate(go.get());
    s.destroyQueue.clear();
    // Teardown may have posted more work or started routines, so both are emptied again before the
    // state goes away.
    s.mainContext->DrainUntilEmpty();
    s.coroutines.clear();
    detail::BehaviourList::Clear(s);
    // Saving after teardown lets preferences changed by OnDestroy or by late posted work reach the
    // file.
    if (s.prefs.dirty && !s.prefs.Save())
        Debug::LogError("PlayerPrefs could not be saved at shutdown.");

    base::SynchronizationContext::SetCurrent(std::move(s.previousContext));
    g_instance = nullptr;
    g_state = nullptr;
    if (!s.ownedRoot.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(s.ownedRoot, ignored);
    }
}

Engine* Engine::Instance() noexcept {
    return g_instance;
}

const std::shared_ptr<base::QueueSynchronizationContext>& Engine::MainContext() const noexcept {
    return _state->mainContext;
}

bool Engine::IsMainThread() const noexcept {
    return std::this_thread::get_id() == _state->mainThread;
}

void Engine::RequireMainThread(const char* operation) const {
    if (!IsMainThread())
        throw base::InvalidOperationException(std::string(operation) + " must be called on the main thread.");
}

// Builds the phases in the order they run. Within Update, posted work comes after Update hooks and
// routines, so what those post can be handled in the same frame. Queued destroys are handled near
// the end, after the LateUpdate hooks have seen the objects.
void Engine::BuildDefaultLoop() {
    using T = PlayerLoopTypes;
    PlayerLoopSystem root;
    root.hasSubSystemList = true;
    root.subSystemList = {
        Phase<T::Initialization>({}),
        Phase<T::EarlyUpdate>({
            System<T::EarlyUpdate::UpdateInputManager>(this, &Engine::ProcessInput),
            System<T::EarlyUpdate::ScriptRunDelayedStartupFrame>(this, &Engine::RunStartupFrame),
        }),
        Phase<T::FixedUpdate>(
            {System<T::FixedUpdate::ScriptRunBehaviourFixedUpdate>(this, &Engine::RunFixedUpdate)}),
        Phase<T::PreUpdate>({}),
        Phase<T::Update>({
            System<T::Update::ScriptRunBehaviourUpdate>(this, &Engine::RunUpdate),
            System<T::Update::ScriptRunDelayedDynamicFrameRate>(this, &Engine::RunRoutines),
            System<T::Update::ScriptRunDelayedTasks>(this, &Engine::RunDelayedTasks),
        }),
        Phase<T::PreLateUpdate>({
            System<T::PreLateUpdate::ScriptRunBehaviourLateUpdate>(this, &Engine::RunLateUpdate),
            System<T::PreLateUpdate::UIElementsUpdatePanels>(this, &Engine::UpdatePanels),
        }),
        Phase<T::PostLateUpdate>({
            System<T::PostLateUpdate::DirectorLateUpdate>(this, &Engine::DirectorLateUpdate),
            System<T::PostLateUpdate::ScriptRunDelayedDynamicFrameRate>(this, &Engine::RunPostLateUpdate),
            System<T::PostLateUpdate::PlayerEndOfFrame>(this, &Engine::RunEndOfFrame),
            System<T::PostLateUpdate::FinishFrameRendering>(this, &Engine::FinishFrameRendering),
        }),
    };
    _state->defaultLoop = std::move(root);
}

void Engine::Step(float deltaTime) {
    RequireMainThread("Engine::Step");
    auto& s = *_state;
    // A hook or loop entry that called Step would start a second frame inside the first, so this
    // is refused.
    if (s.inFrame)
        throw base::InvalidOperationException("Engine::Step cannot be called from inside a frame.");
    s.inFrame = true;
    // The frame keeps the tree it began with, whatever its entries replace.
    const std::shared_ptr<const PlayerLoopSystem> loop = s.currentLoop;
    Time::BeginFrame(deltaTime);
    RunEntry(*loop);
    s.inFrame = false;
}

// Tests the predicate before the first frame and again after each one: with maxFrames 3 it is
// tested up to four times around three steps. The deadline is looked at only between frames, so a
// long frame can overrun it.
bool Engine::RunUntil(const std::function<bool()>& predicate, int maxFrames,
                      std::chrono::milliseconds wallTimeout, float deltaTime,
                      std::chrono::milliseconds pauseBetweenFrames) {
    RequireMainThread("Engine::RunUntil");
    const auto deadline = std::chrono::steady_clock::now() + wallTimeout;
    for (int frames = 0;; ++frames) {
        if (predicate())
            return true;
        if (frames >= maxFrames || std::chrono::steady_clock::now() >= deadline)
            return false;
        Step(deltaTime);
        if (pauseBetweenFrames.count() > 0) {
            std::this_thread::sleep_for(pauseBetweenFrames);
        } else {
            std::this_thread::yield();
        }
    }
}

void Engine::Quit() {
    auto& s = *_state;
    s.quitRequested = true;
    if (s.quittingRaised)
        return;
    // Set before the listeners run, so a listener that calls Quit does not raise the event again.
    s.quittingRaised = true;
    // Iterates over a copy, so listeners may add or remove listeners; such changes do not affect
    // this round.
    const auto listeners = s.quittingListeners;
    for (const auto& listener : listeners) {
        try {
            listener();
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
}

bool Engine::IsQuitRequested() const noexcept {
    return _state->quitRequested;
}

void Engine::SetFocus(bool focused) {
    auto& s = *_state;
    if (s.focused == focused)
        return;
    // Stored before the listeners run, so one that asks HasFocus already gets the new value.
    s.focused = focused;
    const auto listeners = s.focusListeners;
    for (const auto& listener : listeners) {
        try {
            listener(focused);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
}

bool Engine::HasFocus() const noexcept {
    return _state->focused;
}

void Engine::RunStartupFrame() {
    auto& s = *_state;
    if (s.unstartedBehaviours == 0)
        return;
    ForEachBehaviour(s, [&s](MonoBehaviour& b) {
        // An inactive behaviour stays counted as unstarted and is tried again each frame until it
        // is active.
        if (!b._started && b.IsActiveAndEnabled()) {
            // Marked and counted before the hook: if Start tears the behaviour down, Remove sees
            // it as started and does not lower the count a second time.
            b._started = true;
            --s.unstartedBehaviours;
            b.Invoke(MonoBehaviour::Hook::Start);
        }
    });
}

void Engine::RunFixedUpdate() {
    // May run no step or several in one frame; each step is a full walk, so all behaviours finish
    // one step before the next begins.
    while (Time::BeginFixedStep()) {
        ForEachBehaviour(*_state, [](MonoBehaviour& b) {
            if (b.IsRunnable())
                b.Invoke(MonoBehaviour::Hook::FixedUpdate);
        });
    }
    Time::EndFixedSteps();
}

void Engine::RunUpdate() {
    ForEachBehaviour(*_state, [](MonoBehaviour& b) {
        if (b.IsRunnable())
            b.Invoke(MonoBehaviour::Hook::Update);
    });
}

void Engine::RunRoutines() {
    auto& s = *_state;
    // Routines started during the walk wait for the next frame. The list only
    // grows until the outermost walk ends, so its entries stay put by index.
    const std::size_t count = s.coroutines.size();
    ++s.routineWalks;
    for (std::size_t i = 0; i < count; ++i) {
        Coroutine* c = s.coroutines[i].get();
        if (c->IsFinished())
            continue;
        // Holding the owner here keeps it alive while its routine runs.
        auto owner = c->_owner.lock();
        GameObject* go = owner ? owner->gameObject() : nullptr;
        // Only the owner's life and its object's active state count; a behaviour that is merely
        // disabled keeps its routines going.
        if (!owner || !owner->IsAlive() || !go || !go->ActiveInHierarchy()) {
            c->Stop();
            continue;
        }
        bool ready = false;
        try {
            // A custom wait runs its own KeepWaiting here and may throw; that ends its routine,
            // and the others go on.
            ready = c->ReadyToResume();
        } catch (...) {
            Debug::LogException(std::current_exception());
            c->Stop();
            continue;
        }
        if (ready)
            c->Advance();
    }
    // Finished routines are erased only by the outermost walk, because erasing would shift the
    // entries an outer walk still has to visit.
    if (--s.routineWalks == 0) {
        s.coroutines.erase(std::remove_if(s.coroutines.begin(), s.coroutines.end(),
                                          [](const auto& c) { return c->IsFinished(); }),
                           s.coroutines.end());
    }
}

void Engine::RunDelayedTasks() {
    _state->mainContext->Drain();
}

void Engine::RunLateUpdate() {
    ForEachBehaviour(*_state, [](MonoBehaviour& b) {
        if (b.IsRunnable())
            b.Invoke(MonoBehaviour::Hook::LateUpdate);
    });
}

void Engine::ProcessInput() {
    InputDevice::Current().ProcessFrame();
}

// The next three are fixed points of the frame that code inserts its own
// entries around; the engine itself has no work there yet.
void Engine::UpdatePanels() {
    Panel::UpdateAllPanels();
}
void Engine::DirectorLateUpdate() {}
void Engine::RunPostLateUpdate() {}

void Engine::RunEndOfFrame() {
    auto& s = *_state;
    // With an OnDestroy that destroys another object, the first round takes the first object and
    // the second round the other, in the same frame. Anything left after the last round waits for
    // the next frame.
    for (int round = 0; round < kMaxDestroyRounds && !s.destroyQueue.empty(); ++round) {
        // Emptying the queue first sends destroys made during this batch to the next round, and
        // keeps the vector being walked unchanged.
        const auto batch = std::exchange(s.destroyQueue, {});
        for (const auto& obj : batch) {
            obj->_destroyQueued = false;
            Object::DestroyImmediate(obj.get());
        }
    }
}

void Engine::FinishFrameRendering() {
    Time::EndFrame();
}

}  // namespace ql::engine
