/*
 * Kills a process that saves without pause and checks that its files can still be read. All rounds
 * write to one folder, which is opened only after the last kill, so damage or leftovers from the
 * final state show up there.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/FileCredentialStore.h"
#include "tests/apps/ClientProcess.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Empty text is refused too, so a lost value does not pass as a number.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST(SaveLoop, KillingAWriterAtAnyMomentDamagesNoFileAndLeavesNothingStale) {
    test::TempDirectory dir;
    const fs::path data = dir.Path() / "data";
    // The fixed seed repeats the same pauses, though the point each kill hits still varies.
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> pause(0, 40);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        test::ClientProcess writer(QL_SAVE_LOOP_EXE, dir.Path(), {{data.string()}, {}, {}, false});
        // "ready" is printed after the first complete save, so both files exist before the kill.
        ASSERT_TRUE(writer.WaitForOutput("ready")) << writer.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        writer.Signal(SIGKILL);
        ASSERT_EQ(writer.Wait(), 128 + SIGKILL);
    }
    // Created before the engine so that errors logged while it loads are recorded.
    engine::LogRecorder log;
    {
        engine::Engine engine({data / "cache", data, data / "assets"});
        EXPECT_TRUE(IsWholeNumber(engine::PlayerPrefs::GetString("round")))
            << engine::PlayerPrefs::GetString("round");
        FileCredentialStore credentials(data / "credentials.json");
        const auto token = credentials.Read("token");
        ASSERT_TRUE(token.has_value());
        EXPECT_TRUE(IsWholeNumber(*token)) << *token;
    }
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace ql
