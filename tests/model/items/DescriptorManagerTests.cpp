// The descriptor manager's batching, missing ids, invalidation and the
// registration flow, with the requests answered in process from flatc-built
// fixtures (FixtureSender), so the suite also runs under ThreadSanitizer.
// The same behaviour over the real session and the loopback main server is
// DescriptorSessionTests.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/Signal.h"
#include "core/async/AsyncTask.h"
#include "engine/Debug.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/GameItemDescriptor.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "protocol/ServerMessage.h"
#include "protocol/User_generated.h"
#include "tests/model/items/DescriptorFixtures.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace user = fbs::networking::socket::user;
using Task = std::shared_ptr<AsyncTask<DescriptorList>>;
using Ids = std::vector<std::string>;

// Accepts every descriptor, so that the id alone decides the outcome of a load or lookup.
bool AnyKind(const IItemDescriptor&) {
    return true;
}

// Null entries are written as "<null>" to keep the comparison readable and free of null
// dereferences.
Ids IdsOf(const DescriptorList& descriptors) {
    Ids ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor ? descriptor->Id() : "<null>");
    return ids;
}

// Each call creates a new object, so tests can tell by pointer whether the manager kept a
// descriptor or replaced it.
DescriptorPtr Shirt(const std::string& id, const std::string& name = "Shirt") {
    return std::make_shared<const ClothingDescriptor>(id, name, fbs::clothing::ClothingType::Shirt,
                                                      std::nullopt, false, std::nullopt, std::nullopt);
}

// Adds shorthands to the bound engine fixture. Load queues a request or gets an immediate answer,
// Finish runs frames until the task ends, Held looks at the cache without loading, and Invalidate
// plays the server's update event in process.
class DescriptorManagerTest : public test::DescriptorTest {
protected:
    // The task may already be complete on return, when nothing has to be asked; otherwise it needs
    // Finish.
    Task Load(Ids ids, DescriptorMatch match = &AnyKind) {
        return _manager->LoadDescriptors(std::move(ids), match);
    }

    // Completed covers failed tasks too, so callers check IsSuccess or IsFaulted afterwards. The
    // result is false when the default limit of 10 seconds passes first.
    bool Finish(const Task& task) {
        return RunUntil([&] { return task->IsCompleted(); });
    }

    // Never starts a load. A stale descriptor is still returned; null means that the id is not
    // held or is known to be missing.
    DescriptorPtr Held(const std::string& id) {
        DescriptorPtr found;
        CachedDescriptorLookups::TryGetDescriptor(_manager.get(), id, &AnyKind, found);
        return found;
    }

    // A session, with one load answered so the worker has just finished a
    // pass: the next loads fall into one 250 ms window.
    void BeginSessionAndSettle() {
        // Leaves one request, {"b"}, in the sender's record and b in the cache, so tests that call
        // this count their own requests from the second one on.
        BeginSession();
        _sender->AnswerWith("descriptors_b");
        const auto first = Load({"b"});
        ASSERT_TRUE(Finish(first));
        ASSERT_TRUE(first->IsSuccess());
    }

    void Invalidate(const std::string& fixture) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(test::ReadFixture(fixture));
        ServerMessage<user::DescriptorsUpdatedEvent> message;
        // The root is a pointer into the bytes, so the view is given the shared buffer along with
        // it.
        message.Content = TableView<user::DescriptorsUpdatedEvent>(
            bytes, flatbuffers::GetRoot<user::DescriptorsUpdatedEvent>(bytes->data()));
        // Tests check the effect right after this call without running a frame, so the manager has
        // to react during the dispatch.
        Signal<>::Dispatch(message);
    }
};

TEST_F(DescriptorManagerTest, ARepeatedIdIsAskedOnceAndAHeldOneNotAtAll) {
    ASSERT_TRUE(BindModules());
    BeginSession();
    _manager->Prepopulate({Shirt("a")});
    _sender->AnswerWith("descriptors_b");

    // Only b needs the server. The result keeps the order of first appearance and drops the
    // repeat: {"a", "b", "a"} gives {"a", "b"}.
    const auto task = Load({"a", "b", "a"});
    // Holding a is not enough for a partial answer; the task stays open until b has arrived.
    EXPECT_FALSE(task->IsCompleted());
    ASSERT_TRUE(Finish(task));

    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(IdsOf(task->Result()), (Ids{"a", "b"}));
    EXPECT_EQ(_sender->Requests(), (std::vector<Ids>{{"b"}}));
}

TEST_F(DescriptorManagerTest, LoadsWithinOneWindowShareOneRequest) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    _sender->AnswerWith("descriptors_x_y");

    // Both loads are queued before a frame is run, so they land in the same window. Their ids are
    // merged without repeats into {"x", "y"}, yet each task gets just the ids it asked for.
    const auto onlyX = Load({"x"});
    const auto both = Load({"x", "y"});
    ASSERT_TRUE(Finish(onlyX));
    ASSERT_TRUE(Finish(both));

    EXPECT_EQ(IdsOf(onlyX->Result()), (Ids{"x"}));
    EXPECT_EQ(IdsOf(both->Result()), (Ids{"x", "y"}));
    // One request from settling plus the shared one.
    ASSERT_EQ(_sender->RequestCount(), 2u);
    EXPECT_EQ(_sender->Requests()[1], (Ids{"x", "y"}));
}

TEST_F(DescriptorManagerTest, AnOmittedIdIsLoggedMarkedMissingAndThenAnsweredAtOnce) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    engine::LogRecorder log;
    _sender->AnswerWith("descriptors_x");

    const auto task = Load({"x", "y"});
    ASSERT_TRUE(Finish(task));

    // An id that the server leaves out does not fail the load; the result is just shorter than the
    // list asked for.
    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(IdsOf(task->Result()), (Ids{"x"}));
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              (Ids{"DescriptorManager.ExecuteLoadRequestsAsync: Descriptor not found = y"}));
    EXPECT_TRUE(_manager->IsDescriptorMissing("y"));
    EXPECT_FALSE(_manager->IsDescriptorMissing("x"));

    // Taken before the repeated load, so that any request it caused would show as a difference.
    const std::size_t sent = _sender->RequestCount();
    const auto again = Load({"y"});
    ASSERT_TRUE(again->IsCompleted());
    EXPECT_TRUE(again->Result().empty());
    EXPECT_EQ(Held("y"), nullptr);
    // Longer than the 250 ms window, so a request that had been queued would have been sent by
    // now.
    RunFor(300ms);
    EXPECT_EQ(_sender->RequestCount(), sent);

    // The server's word that y changed lifts the mark: the next load asks.
    Invalidate("descriptors_updated_x");
    // The event covers y as well, although the fixture's name mentions x alone.
    EXPECT_FALSE(_manager->IsDescriptorMissing("y"));
    _sender->AnswerWith("descriptors_x_y");
    const auto afterUpdate = Load({"y"});
    ASSERT_TRUE(Finish(afterUpdate));
    EXPECT_EQ(IdsOf(afterUpdate->Result()), (Ids{"y"}));
    EXPECT_EQ(_sender->Requests().back(), (Ids{"y"}));
}

TEST_F(DescriptorManagerTest, AnInvalidatedDescriptorIsAnsweredStaleUntilALoadFetchesItAgain) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    _sender->AnswerWith("descriptors_x");
    ASSERT_TRUE(Finish(Load({"x"})));
    // Kept for pointer comparison, and it also keeps the old object alive, so a replacement cannot
    // reuse its address.
    const DescriptorPtr old = Held("x");
    ASSERT_NE(old, nullptr);

    Invalidate("descriptors_updated_x");
    EXPECT_TRUE(_manager->IsInvalidated("x"));
    // y was never held, so it does not become stale.
    EXPECT_FALSE(_manager->IsInvalidated("y"));
    // Invalidation marks the entry and does not remove it: lookups go on returning the very same
    // object.
    EXPECT_EQ(Held("x"), old);

    _sender->AnswerWith("descriptors_x_v2");
    const auto reload = Load({"x"});
    // A load, unlike a lookup, does not settle for the stale entry, so it is still waiting here.
    EXPECT_FALSE(reload->IsCompleted());
    ASSERT_TRUE(Finish(reload));

    EXPECT_EQ(_sender->Requests().back(), (Ids{"x"}));
    ASSERT_EQ(reload->Result().size(), 1u);
    EXPECT_EQ(reload->Result()[0]->Name(), "Shirt X, reworked");
    // The cache and the result share one object, and storing it cleared the stale mark.
    EXPECT_EQ(Held("x"), reload->Result()[0]);
    EXPECT_FALSE(_manager->IsInvalidated("x"));
}

TEST_F(DescriptorManagerTest, AFailedFetchFailsEveryRequestOfTheBatchAndMarksNothing) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    // A single scripted failure is enough for both loads, because they go out in one request.
    _sender->FailWith(std::make_exception_ptr(base::InvalidOperationException("error response")));

    const auto first = Load({"x"});
    const auto second = Load({"y"});
    ASSERT_TRUE(Finish(first));
    ASSERT_TRUE(Finish(second));

    ASSERT_TRUE(first->IsFaulted());
    ASSERT_TRUE(second->IsFaulted());
    // Exception pointers are equal when they refer to the same exception object, so both tasks
    // carry the one failure.
    EXPECT_EQ(first->Error(), second->Error());
    // A failed fetch says nothing about whether the ids exist. Marking them missing would make the
    // retry below end at once with an empty result.
    EXPECT_FALSE(_manager->IsDescriptorMissing("x"));
    EXPECT_FALSE(_manager->IsDescriptorMissing("y"));

    // The worker goes on: a later load asks again.
    _sender->AnswerWith("descriptors_x_y");
    const auto retry = Load({"x", "y"});
    ASSERT_TRUE(Finish(retry));
    EXPECT_EQ(IdsOf(retry->Result()), (Ids{"x", "y"}));
}

TEST_F(DescriptorManagerTest, AHeldDescriptorOfAnotherKindIsAskedForAndFilteredOut) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    _manager->Prepopulate({Shirt("x")});

    // The held shirt does not pass the emote match, so it cannot answer this load. No reply is
    // scripted and the sender gives an empty one; the task then succeeds with nothing in its
    // result.
    const auto task = Load({"x"}, &IsDescriptorOf<EmoteDescriptor>);
    ASSERT_TRUE(Finish(task));

    ASSERT_TRUE(task->IsSuccess());
    EXPECT_TRUE(task->Result().empty());
    EXPECT_EQ(_sender->Requests().back(), (Ids{}));
}

TEST_F(DescriptorManagerTest, PairsAreStoredWithTheirDependenciesAndUnknownKindsAreSkipped) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    _sender->AnswerWith("descriptors_unknown_kind");

    const auto task = Load({"z", "wave-2"});
    ASSERT_TRUE(Finish(task));

    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(IdsOf(task->Result()), (Ids{"z", "wave-2"}));
    // The cast gives null both for an absent descriptor and for one of another class, so this
    // checks the kind as well as the presence.
    EXPECT_NE(std::dynamic_pointer_cast<const EmoteDescriptor>(Held("wave-2")), nullptr);

    _sender->AnswerWith("descriptors_hair_with_dependency");
    // Only the front piece is asked for. The back piece comes in the same answer as its dependency
    // and has to be stored too, or the chain lookup below would throw.
    const auto hair = Load({"hairfront-1"});
    ASSERT_TRUE(Finish(hair));
    const auto chain =
        CachedDescriptorLookups::GetDescriptorWithLinked(_manager.get(), "hairfront-1", &AnyKind);
    EXPECT_EQ(IdsOf(chain.Linked), (Ids{"hairback-1"}));
}

// A message repeating descriptors that are held and fresh leaves them; one
// whose linked descriptor went stale is taken again, with that link.
TEST_F(DescriptorManagerTest, WireDescriptorsReplaceOnlyWhatIsMissingOrStaleAlongTheChain) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    // Has to outlive message, which points into it and is read again on each prepopulate call.
    const auto bytes = test::ReadFixture("descriptors_hair_with_dependency");
    const auto* message = flatbuffers::GetRoot<user::GetDescriptorsResponse>(bytes.data());
    // Hands over a count and an accessor by index, so the wire table is read in place. Each call
    // offers the same message again.
    const auto prepopulate = [&] {
        DescriptorPrepopulation::Prepopulate(*_manager, message->descriptors()->size(), [&](std::size_t i) {
            return message->descriptors()->Get(static_cast<flatbuffers::uoffset_t>(i));
        });
    };

    prepopulate();
    const DescriptorPtr front = Held("hairfront-1");
    const DescriptorPtr back = Held("hairback-1");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);

    // A second pass over fresh entries must be a no-op. New objects would have equal content,
    // which is why the pointers are compared.
    prepopulate();
    EXPECT_EQ(Held("hairfront-1"), front);
    EXPECT_EQ(Held("hairback-1"), back);

    // Only the back piece goes stale. The front piece stays fresh by itself and is still replaced
    // below, because its chain leads to a stale link.
    Invalidate("descriptors_updated_hairback");
    EXPECT_FALSE(_manager->IsInvalidated("hairfront-1"));
    prepopulate();
    EXPECT_NE(Held("hairfront-1"), front);
    EXPECT_NE(Held("hairback-1"), back);
    EXPECT_FALSE(_manager->IsInvalidated("hairback-1"));
    // The one request is from settling; pre-population never asks the server.
    EXPECT_EQ(_sender->RequestCount(), 1u);
}

TEST_F(DescriptorManagerTest, TheRegistrationFlowNeverSendsAndReturnsAfterALogout) {
    ASSERT_TRUE(BindModules());
    ASSERT_TRUE(_manager->IsRegistrationFlow());
    // Without a session, even an id that is held nowhere counts as invalidated.
    EXPECT_TRUE(_manager->IsInvalidated("anything"));

    // A built-in emote answers from the built-in tables; unknown ids give an
    // empty answer at once.
    const auto builtIn = Load({"wave"}, &IsDescriptorOf<EmoteDescriptor>);
    // Complete without a frame having run, so the answer came within the call itself.
    ASSERT_TRUE(builtIn->IsCompleted());
    EXPECT_EQ(IdsOf(builtIn->Result()), (Ids{"wave"}));
    const auto unknown = Load({"nowhere"});
    ASSERT_TRUE(unknown->IsCompleted());
    EXPECT_TRUE(unknown->Result().empty());

    // What is pre-populated now goes to the built-in tables as well.
    const DescriptorPtr early = Shirt("early");
    _manager->Prepopulate({early});
    DescriptorList fromTables;
    // Asks the built-in tables directly, past the manager, to show that the descriptor was stored
    // there too.
    EXPECT_TRUE(_registration->TryGetDescriptors(Ids{"early"}, &AnyKind, fromTables));
    EXPECT_EQ(fromTables, (DescriptorList{early}));
    RunFor(300ms);
    EXPECT_EQ(_sender->RequestCount(), 0u);

    // In the session the manager's own cache answers, and lacks "wave".
    BeginSession();
    EXPECT_FALSE(_manager->IsRegistrationFlow());
    // The same id was answered before the session began; now the built-in tables are no longer
    // consulted.
    EXPECT_EQ(Held("wave"), nullptr);
    // Put in here to be looked for after the logout.
    _manager->Prepopulate({Shirt("session-only")});
    // The empty answer leaves wave marked missing, and that mark is then followed through the lost
    // connection and the logout.
    _sender->AnswerWith("descriptors_empty");
    const auto asked = Load({"wave"});
    ASSERT_TRUE(Finish(asked));
    EXPECT_EQ(_sender->Requests(), (std::vector<Ids>{{"wave"}}));

    // A lost connection changes nothing.
    EndSession(false);
    EXPECT_FALSE(_manager->IsRegistrationFlow());
    EXPECT_TRUE(_manager->IsDescriptorMissing("wave"));

    EndSession(true);
    EXPECT_TRUE(_manager->IsRegistrationFlow());
    // Logging out also stops the worker and drops the missing marks, so nothing from this session
    // reaches the next.
    EXPECT_FALSE(_manager->IsLoadWorkerRunning());
    EXPECT_FALSE(_manager->IsDescriptorMissing("wave"));
    // The manager's cache is cleared; the built-in tables keep theirs.
    EXPECT_EQ(Held("session-only"), nullptr);
    EXPECT_EQ(Held("early"), early);
    const auto afterLogout = Load({"x"});
    ASSERT_TRUE(afterLogout->IsCompleted());
    EXPECT_TRUE(afterLogout->Result().empty());
    RunFor(300ms);
    // Still only the request for wave from the session; the load after the logout added none.
    EXPECT_EQ(_sender->RequestCount(), 1u);
}

TEST_F(DescriptorManagerTest, EveryClearLeavesTheFixedCurrencies) {
    ASSERT_TRUE(BindModules());
    BeginSession();
    _manager->Prepopulate({Shirt("x")});
    // The second round clears a cache that has just been cleared, so the currencies must be put
    // back each time and not only once.
    for (int round = 0; round < 2; ++round) {
        _manager->ClearCache();
        EXPECT_EQ(Held("x"), nullptr);
        for (const char* id : {"Bubbles", "Gold", "Grab", "LuckyTokens", "Energy", "PromoTokens",
                               "RoomBoostTokens", "RoomVoiceTokens", "TesselCoins", "Cash"}) {
            const auto currency = std::dynamic_pointer_cast<const CurrencyDescriptor>(Held(id));
            ASSERT_NE(currency, nullptr) << id;
            EXPECT_EQ(currency->Id(), id);
        }
        // This id is not one of the fixed currencies and must not appear among them.
        EXPECT_EQ(Held("CustomCurrency"), nullptr);
    }
}

// The lookup of one id answers what the list lookup answers for that id:
// the match is applied, known-missing ids fail, stale ones are still held,
// and the registration flow asks the built-in tables first.
TEST_F(DescriptorManagerTest, OneIdIsAnsweredAsTheListAnswersIt) {
    ASSERT_TRUE(BindModules());
    struct Case {
        const char* id;
        DescriptorMatch match;
        bool found;
    };
    // Runs each case through both lookups and requires the same outcome, including the same
    // object.
    const auto check = [&](const std::vector<Case>& cases, const char* phase) {
        for (const Case& c : cases) {
            // Starts with a leftover descriptor, so a failed lookup passes only if it sets the
            // output to null.
            DescriptorPtr one = Shirt("left over");
            const bool answered = CachedDescriptorLookups::TryGetDescriptor(_manager.get(), c.id, c.match, one);
            DescriptorList list;
            // Success with an empty list counts as not found here, which makes the two answers
            // comparable.
            const bool listed = _manager->TryGetDescriptors(Ids{c.id}, c.match, list) && !list.empty();
            EXPECT_EQ(answered, c.found) << phase << " " << c.id;
            EXPECT_EQ(listed, c.found) << phase << " " << c.id;
            EXPECT_EQ(one, listed ? list.front() : nullptr) << phase << " " << c.id;
        }
    };

    const DescriptorPtr early = Shirt("early");
    _manager->Prepopulate({early});
    // The second row has a known id with the wrong kind: the match also applies to what the
    // built-in tables return.
    check({{"wave", &IsDescriptorOf<EmoteDescriptor>, true},
           {"wave", &IsDescriptorOf<ClothingDescriptor>, false},
           {"early", &AnyKind, true},
           {"nowhere", &AnyKind, false}},
          "registration");

    BeginSessionAndSettle();
    _sender->AnswerWith("descriptors_x");
    const auto task = Load({"x", "y"});
    ASSERT_TRUE(Finish(task));
    ASSERT_TRUE(_manager->IsDescriptorMissing("y"));
    // b is held from settling, y is marked missing by the load above, and wave is out of reach now
    // that a session is running.
    check({{"b", &AnyKind, true},
           {"b", &IsDescriptorOf<EmoteDescriptor>, false},
           {"y", &AnyKind, false},
           {"wave", &IsDescriptorOf<EmoteDescriptor>, false},
           {"nowhere", &AnyKind, false},
           {"", &AnyKind, false}},
          "session");

    Invalidate("descriptors_updated_x");
    ASSERT_TRUE(_manager->IsInvalidated("x"));
    check({{"x", &AnyKind, true}}, "stale");
}

// Loads, lookups and pre-population from several threads while the worker
// drains the queue: every load ends with what was asked.
TEST_F(DescriptorManagerTest, LoadsFromManyThreadsAllComplete) {
    ASSERT_TRUE(BindModules());
    BeginSessionAndSettle();
    // Eight answers for the loads below. Once they are used up the sender replies with nothing,
    // which would mark x and y missing and leave results one descriptor short.
    for (int i = 0; i < 8; ++i)
        _sender->AnswerWith("descriptors_x_y");

    constexpr int kThreads = 4;
    constexpr int kLoads = 25;
    // Sized up front so that each thread writes only its own slots without a lock: thread 2 at
    // load 3 writes slot 2 * 25 + 3 = 53. Growing the vector in the threads would be a data race.
    std::vector<Task> tasks(kThreads * kLoads);
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < kLoads; ++i) {
                const std::string own = "t" + std::to_string(t) + "-" + std::to_string(i);
                // Stored before the load that names it, so that only x or y can need the server.
                _manager->Prepopulate({Shirt(own)});
                tasks[t * kLoads + i] = _manager->LoadDescriptors(Ids{own, (i % 2) ? "x" : "y"}, &AnyKind);
                DescriptorList found;
                _manager->TryGetDescriptors(Ids{own}, &AnyKind, found);
            }
        });
    }
    // The join has to come before the tasks are read, since the slots themselves are not
    // synchronized.
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(tasks.begin(), tasks.end(), [](const Task& task) { return task->IsCompleted(); });
    }));
    for (const auto& task : tasks) {
        ASSERT_TRUE(task->IsSuccess());
        // The thread's own shirt plus x or y.
        EXPECT_EQ(task->Result().size(), 2u);
    }
    // One request from settling and at most the eight scripted ones, for 100 loads in all.
    EXPECT_LE(_sender->RequestCount(), 9u);
}

}  // namespace
}  // namespace ql
