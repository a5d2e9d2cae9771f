/*
 * Holds the shared values that cannot be compile-time constants in the header. The fixed lists are
 * built on first use and then handed out by reference, while the persistent data path is mutable
 * state behind a mutex and is handed out by copy. Initialize fills that path from the engine.
 */
#include "app/constants/Constants.h"

#include <mutex>
#include <random>

#include "engine/Application.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::mutex g_pathMutex;
std::string g_persistentDataPath;

}  // namespace

const std::array<fbs::clothing::ClothingGroupType, 12>& Constants::FilterTypeGroups() {
    using G = fbs::clothing::ClothingGroupType;
    // The array size is repeated in the header, so adding a group means changing both.
    static const std::array<G, 12> groups{G::All,    G::Accessory, G::Bottom, G::Extras, G::Eyes, G::Eyebrows,
                                          G::FullBody, G::Hair,    G::Mouth,  G::Nose,   G::Shoe, G::Top};
    return groups;
}

const std::set<std::string>& Constants::AvatarMouthStates() {
    static const std::set<std::string> states{"PlainMouth", "HappyMouth",     "SadMouth",   "AwkwardMouth",
                                              "FullMouth",  "SurprisedMouth", "ScaredMouth"};
    return states;
}

const std::vector<std::string>& Constants::AvatarRandomIdleAnimations() {
    static const std::vector<std::string> names{"idle-1", "idle-2", "idle-3", "idle-4", "idle-5"};
    return names;
}

const std::set<std::string>& Constants::AvatarRandomIdleAnimationsSet() {
    // Built from the vector, so a name added there appears here too.
    static const std::set<std::string> names(AvatarRandomIdleAnimations().begin(),
                                             AvatarRandomIdleAnimations().end());
    return names;
}

std::string Constants::PersistentDataPath() {
    std::lock_guard lock(g_pathMutex);
    // The copy is made while the lock is held, so a later set cannot alter what the caller
    // received.
    return g_persistentDataPath;
}

void Constants::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(g_pathMutex);
    g_persistentDataPath = std::move(path);
}

void Constants::Initialize() {
    SetPersistentDataPath(engine::Application::PersistentDataPath());
}

const std::string& Constants::RandomAvatarIdleAnimation() {
    // One generator per thread, seeded on that thread's first call, so drawing needs no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    const auto& names = AvatarRandomIdleAnimations();
    // Both bounds are inclusive: five names give indexes 0 to 4. The list must not be empty, or
    // size() - 1 would wrap around.
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    return names[pick(generator)];
}

}  // namespace ql
