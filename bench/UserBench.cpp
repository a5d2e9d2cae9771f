// A page of 200 user statuses, as a friends list or search answer brings
// it, whose users are all cached and unchanged: each status is merged into
// its cached user, which finds nothing to announce. The baseline reads the
// same fields into plain structs, the least any conversion of the page does.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Task.h"
#include "bench/support/MallocCounter.h"
#include "core/async/Async.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "protocol/User_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace {

// This is the page length, the capacity each benchmark reserves and the divisor for the per-user
// figures.
constexpr int kUsers = 200;

namespace user_socket = fbs::networking::socket::user;

// Serialises the page bottom-up, because FlatBuffers does not allow a table or vector to be
// started while another is being built: strings and pieces come first, then outfit, user and
// status, and the response last.
std::vector<uint8_t> PageBytes() {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::user::UserStatus>> statuses;
    for (int i = 0; i < kUsers; ++i) {
        char id[25];
        // Sixteen fixed characters and eight hex digits make 24, and the terminator fills the
        // 25-byte array. Counting from 1 gives each user its own id: the first ends in 00000001
        // and the last, with i = 199, in 000000c8.
        std::snprintf(id, sizeof id, "5f00000000000000%08x", i + 1);
        const std::string name = "user" + std::to_string(i);
        const std::string display = "User " + std::to_string(i);
        std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> pieces;
        for (const char* piece : {"body-flesh", "hair-3", "shirt-12", "pants-4", "shoes-9"})
            pieces.push_back(fbs::clothing::CreateClothingEntityDirect(builder, piece, 0, static_cast<int8_t>(i % 5)));
        const auto outfit = fbs::clothing::CreateClothingEntityListDirect(builder, &pieces);
        const auto user = fbs::user::CreateUserDirect(builder, id, name.c_str(), outfit, fbs::user::Privilege::Normal,
                                                      -30, false, fbs::user::Gender::Female,
                                                      fbs::user::UserBadge::NONE, nullptr, 0, false, 0, i % 7 == 0,
                                                      display.c_str(), false);
        statuses.push_back(fbs::user::CreateUserStatus(builder, user, 0, true, i % 2 == 0));
    }
    builder.Finish(user_socket::CreateGetRecentUsersResponseDirect(builder, &statuses));
    // The bytes are copied out because the builder owns its buffer and frees it on return.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Members are initialised in declaration order, and that order matters: bytes must be filled
// before page opens it. The engine likewise exists before the manager is created.
struct Fixture {
    std::unique_ptr<ql::engine::Engine> engine = std::make_unique<ql::engine::Engine>();
    std::vector<uint8_t> bytes = PageBytes();
    ql::VerifiedBuffer<user_socket::GetRecentUsersResponse> page =
        ql::VerifiedBuffer<user_socket::GetRecentUsersResponse>::Open(bytes, "benchmark page");
    std::shared_ptr<ql::UserManager> manager = ql::engine::ScriptableObject::CreateInstance<ql::UserManager>();
    // Shared owners that keep the users alive when a benchmark clears its own vector.
    std::vector<std::shared_ptr<ql::User>> held;

    Fixture() {
        ql::Async::Load();
        (void)manager->BindAsync(nullptr);
        // The users are known before the page arrives; their owners hold them.
        for (const auto* status : *page->users())
            held.push_back(manager->GetUser(*status));
    }
};

// Built at the first call and then shared by the three benchmarks, so neither building the page
// nor the first lookup of its users falls inside a timed loop. The object is never deleted, so its
// destructor does not run at exit.
Fixture& TheFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_ConvertCachedUnchangedStatusPage(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    const auto& statuses = *fixture.page->users();
    std::vector<std::shared_ptr<ql::User>> users;
    // Reserved before the allocation scope opens, so the vector's own storage is not counted;
    // clear() in the loop keeps that capacity.
    users.reserve(kUsers);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        users.clear();
        for (const auto* status : statuses)
            users.push_back(fixture.manager->GetUser(*status));
        benchmark::DoNotOptimize(users.data());
    }
    // The divisor is pages times users: 1,000 iterations give 200,000, so 200 allocations per page
    // would show as 1.
    allocations.Report(state, static_cast<double>(state.iterations()) * kUsers);  // per user
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_ConvertCachedUnchangedStatusPage)->Unit(benchmark::kMicrosecond);

// The same page as the status models a list screen holds: each merges its
// user and derives the follow state.
void BM_ConvertCachedUnchangedStatusPageToStatuses(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    const auto& statuses = *fixture.page->users();
    std::vector<ql::UserStatus> models;
    models.reserve(kUsers);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Destroys the previous page's models inside the timed loop, so their teardown is part of
        // the measured cost.
        models.clear();
        for (const auto* status : statuses)
            models.emplace_back(*status, *fixture.manager);
        benchmark::DoNotOptimize(models.data());
    }
    allocations.Report(state, static_cast<double>(state.iterations()) * kUsers);  // per user
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_ConvertCachedUnchangedStatusPageToStatuses)->Unit(benchmark::kMicrosecond);

// What a user holds of the record, as plain values.
struct PlainUser {
    std::string Id;
    std::string Name;
    std::string DisplayName;
    std::vector<std::string> Clothing;
    int32_t LastActiveIn = 0;
    bool IsSubscriber = false;
    bool HideOnlineStatus = false;
    int8_t Gender = 0;
    uint8_t Badge = 0;
};

void BM_BaselineReadStatusPageIntoStructs(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    const auto& statuses = *fixture.page->users();
    std::vector<PlainUser> users;
    users.reserve(kUsers);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        users.clear();
        for (const auto* status : statuses) {
            const auto* user = status->user();
            PlainUser& plain = users.emplace_back();
            // Each str() copies into an owned string. The 24-character id is too long for the
            // usual small-string buffer and takes a heap block, while the short names fit inside
            // the string object.
            plain.Id = user->id()->str();
            plain.Name = user->username()->str();
            // An absent string field reads as null, hence the test; id, username and outfit are
            // dereferenced directly, which relies on PageBytes writing them for every user.
            plain.DisplayName = user->display_name() ? user->display_name()->str() : std::string();
            // The piece vector starts empty for every user, so with capacity doubling its five
            // pushes allocate at 1, 2, 4 and 8 elements, four blocks each time.
            for (const auto* piece : *user->outfit()->entities())
                plain.Clothing.push_back(piece->descriptor_id()->str());
            plain.LastActiveIn = user->last_active_in();
            plain.IsSubscriber = user->is_subscriber();
            plain.HideOnlineStatus = user->hide_online_status();
            plain.Gender = static_cast<int8_t>(user->gender());
            plain.Badge = static_cast<uint8_t>(user->badge());
        }
        benchmark::DoNotOptimize(users.data());
    }
    allocations.Report(state, static_cast<double>(state.iterations()) * kUsers);  // per user
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_BaselineReadStatusPageIntoStructs)->Unit(benchmark::kMicrosecond);

}  // namespace
