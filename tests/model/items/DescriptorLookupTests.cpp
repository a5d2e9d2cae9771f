/*
 * Checks the cache lookups and the loads built on them against an in-memory provider, with no
 * engine, session or worker involved. Each test fills what the provider holds, what it marks
 * missing or what its server map can deliver, calls CachedDescriptorLookups or DescriptorLoads,
 * and compares the answer. A load that fetches also leaves its id list in the provider's record,
 * and what it fetched stays cached for the next call. The order of calls therefore matters in the
 * linked-load test, where the second attempt succeeds only because of the first.
 */
#include <gtest/gtest.h>

#include "TestDescriptorProvider.h"
#include "app/networking/MissingDescriptorException.h"
#include "model/items/DescriptorLoads.h"

namespace ql {
namespace {

using test::OtherDescriptor;
using test::TestDescriptor;
using test::TestDescriptorProvider;

// A null entry becomes "<null>", so a bad list shows up as a failed comparison instead of a null
// dereference.
std::vector<std::string> Ids(const std::vector<std::shared_ptr<const TestDescriptor>>& descriptors) {
    std::vector<std::string> ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor ? descriptor->Id() : "<null>");
    return ids;
}

TEST(DescriptorLookups, SingleLookups) {
    std::shared_ptr<const TestDescriptor> found;
    // A null provider is a valid argument and means not found.
    EXPECT_FALSE(CachedDescriptorLookups::TryGetDescriptor<TestDescriptor>(nullptr, "a", found));

    TestDescriptorProvider provider;
    provider.Add(std::make_shared<TestDescriptor>("a"));
    provider.missing.insert("gone");
    EXPECT_TRUE(CachedDescriptorLookups::TryGetDescriptor(&provider, "a", found));
    EXPECT_EQ(found->Id(), "a");
    // A missing id alone gives an empty answer: not found, and no load.
    EXPECT_FALSE(CachedDescriptorLookups::TryGetDescriptor(&provider, "gone", found));
    // The earlier call left "a" in found, so null here shows that a failed lookup resets its
    // output.
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(provider.loads.empty());
}

TEST(DescriptorLookups, ADescriptorOfAnotherClassIsNotFound) {
    TestDescriptorProvider provider;
    provider.Add(std::make_shared<TestDescriptor>("plain"));
    std::shared_ptr<const OtherDescriptor> other;
    // The id is held, so only the class can make this fail; the same id asked through the base
    // interface is found below.
    EXPECT_FALSE(CachedDescriptorLookups::TryGetDescriptor(&provider, "plain", other));
    std::shared_ptr<const IItemDescriptor> any;
    EXPECT_TRUE(CachedDescriptorLookups::TryGetDescriptor(&provider, "plain", any));
}

TEST(DescriptorLookups, ChainsOfLinkedDescriptors) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> descriptors;  // id, linked id
        bool found;
        std::vector<std::string> linked;
        // The id at which the walk stopped, empty when the chain is whole.
        std::string missing;
    };
    // Linked leaves out the asked id and lists each further one once. For A→B→A the walk adds B,
    // meets A again and ends with {"B"}; a loop counts as a whole chain, not as a gap.
    const std::vector<Case> cases{
        {"no link", {{"A", ""}}, true, {}, ""},
        {"A→B→C", {{"A", "B"}, {"B", "C"}, {"C", ""}}, true, {"B", "C"}, ""},
        {"C not cached", {{"A", "B"}, {"B", "C"}}, false, {}, "C"},
        {"A not cached", {{"B", "C"}}, false, {}, "A"},
        {"A→B→A", {{"A", "B"}, {"B", "A"}}, true, {"B"}, ""},
        // A loop away from the asked id stops at its first repeat.
        {"A→B→C→B", {{"A", "B"}, {"B", "C"}, {"C", "B"}}, true, {"B", "C"}, ""},
        {"A→A", {{"A", "A"}}, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDescriptorProvider provider;
        for (const auto& [id, linked] : c.descriptors)
            provider.Add(std::make_shared<TestDescriptor>(id, linked));
        DescriptorWithLinked<TestDescriptor> result;
        // Starts non-empty so that the whole chains, which expect "", prove that success clears
        // it.
        std::string missing = "stale";
        EXPECT_EQ(CachedDescriptorLookups::TryGetDescriptorWithLinked(&provider, "A", result, missing),
                  c.found);
        EXPECT_EQ(missing, c.missing);
        // A broken chain gives no partial result: with C not cached, B was reachable and Linked is
        // still empty.
        EXPECT_EQ(Ids(result.Linked), c.linked);
        EXPECT_EQ(result.Descriptor != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(CachedDescriptorLookups::GetDescriptorWithLinked<TestDescriptor>(&provider, "A")
                          .Linked.size(),
                      c.linked.size());
        } else {
            // The throwing form has to name the same gap as the output parameter of the other
            // form.
            try {
                CachedDescriptorLookups::GetDescriptorWithLinked<TestDescriptor>(&provider, "A");
                ADD_FAILURE() << "no exception";
            } catch (const MissingDescriptorException& e) {
                EXPECT_EQ(e.DescriptorId, c.missing);
            }
        }
    }
}

TEST(DescriptorLookups, ALinkOfAnotherClassBreaksTheChain) {
    TestDescriptorProvider provider;
    provider.Add(std::make_shared<OtherDescriptor>("A", "B"));
    provider.Add(std::make_shared<TestDescriptor>("B"));
    DescriptorWithLinked<OtherDescriptor> result;
    std::string missing;
    // B is cached, but as a TestDescriptor. The requested class applies to the links as well as to
    // the first descriptor, so B is reported as the gap.
    EXPECT_FALSE(CachedDescriptorLookups::TryGetDescriptorWithLinked(&provider, "A", result, missing));
    EXPECT_EQ(missing, "B");
}

TEST(DescriptorLoads, ALoadOfAnUnknownIdFailsNamingIt) {
    TestDescriptorProvider provider;
    provider.server["known"] = std::make_shared<TestDescriptor>("known");
    const auto known = DescriptorLoads::LoadDescriptor<TestDescriptor>(provider, "known");
    ASSERT_TRUE(known->IsSuccess());
    EXPECT_EQ(known->Result()->Id(), "known");

    // This id is neither cached nor on the server. The load faults instead of succeeding with a
    // null result.
    const auto unknown = DescriptorLoads::LoadDescriptor<TestDescriptor>(provider, "unknown");
    ASSERT_TRUE(unknown->IsFaulted());
    try {
        std::rethrow_exception(unknown->Error());
    } catch (const MissingDescriptorException& e) {
        EXPECT_EQ(e.DescriptorId, "unknown");
    }
}

TEST(DescriptorLoads, ALinkedLoadFetchesOneMissingLinkPerAttempt) {
    auto provider = std::make_shared<TestDescriptorProvider>();
    provider->Add(std::make_shared<TestDescriptor>("A", "B"));
    provider->server["B"] = std::make_shared<TestDescriptor>("B", "C");
    provider->server["C"] = std::make_shared<TestDescriptor>("C");

    // Cached whole: answered at once, no load.
    provider->Add(std::make_shared<TestDescriptor>("solo"));
    const auto solo = DescriptorLoads::LoadDescriptorWithLinked<TestDescriptor>(*provider, provider, "solo");
    ASSERT_TRUE(solo->IsSuccess());
    EXPECT_TRUE(provider->loads.empty());

    // B and C are both uncached: the one attempt brings B, and C is still a gap.
    const auto first = DescriptorLoads::LoadDescriptorWithLinked<TestDescriptor>(*provider, provider, "A");
    // Exactly one load, although its answer uncovers another gap: the attempt does not loop until
    // the chain is whole.
    ASSERT_EQ(provider->loads.size(), 1u);
    // The request names the asked id together with the gap, even though A is already cached.
    EXPECT_EQ(provider->loads[0], (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(first->IsFaulted());
    try {
        std::rethrow_exception(first->Error());
    } catch (const MissingDescriptorException& e) {
        EXPECT_EQ(e.DescriptorId, "C");
    }

    // With B cached now, the next attempt brings C and the chain is whole.
    const auto second = DescriptorLoads::LoadDescriptorWithLinked<TestDescriptor>(*provider, provider, "A");
    ASSERT_TRUE(second->IsSuccess());
    // The walk now passes A and B from the cache and stops at C, so C takes the place of B in the
    // request.
    EXPECT_EQ(provider->loads.back(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Ids(second->Result().Linked), (std::vector<std::string>{"B", "C"}));
}

}  // namespace
}  // namespace ql
