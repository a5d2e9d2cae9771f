/*
 * Exercises three small parts of the app layer: the build manifest and its padded build id, the
 * path fallback of the file dialog, and the fixed package names of the social networks. The
 * manifest cases swap the text behind Load and BuildId through SetResource. That text is static
 * state shared by the whole process, so their fixture resets it after each case.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/build/BuildManifest.h"
#include "app/files/OpenFileDialog.h"
#include "app/social/SocialMediaUrls.h"
#include "base/Exceptions.h"

namespace ql {
namespace {

class BuildManifestTests : public ::testing::Test {
protected:
    // GoogleTest runs TearDown even when a fatal ASSERT ends the body early, so an override can't
    // leak into the shipped-manifest case, which needs the real resource.
    void TearDown() override { BuildManifest::ResetResource(); }
};

TEST_F(BuildManifestTests, ShippedManifestCarriesTheCommitAndNumber) {
    const BuildManifest manifest = BuildManifest::Load();
    // Fatal, because the lines below dereference both optionals.
    ASSERT_TRUE(manifest.scmCommitId && manifest.buildNumber);
    // A full SHA-1 commit id has 40 hex digits.
    EXPECT_TRUE(manifest.scmCommitId->size() == 40 || *manifest.scmCommitId == "unknown");
    EXPECT_FALSE(manifest.buildNumber->empty());
}

TEST_F(BuildManifestTests, BuildIdPadsIntegersToFiveDigits) {
    struct Case {
        const char* number;
        const char* id;
    };
    // Integer text is trimmed and zero-padded, and the sign doesn't count as a digit: -7 becomes
    // -00007. 2147483648, one above the 32-bit signed maximum, must come back unchanged, as must
    // text that is no integer, such as 1.2.
    for (const Case& c :
         {Case{"7", "00007"}, Case{"-7", "-00007"}, Case{"42", "00042"}, Case{"123456", "123456"},
          Case{"1.2", "1.2"}, Case{" 15 ", "00015"}, Case{"2147483648", "2147483648"},
          Case{"-2147483648", "-2147483648"}, Case{"abc", "abc"}}) {
        BuildManifest::SetResource(std::string(R"({"scmCommitId": "c0ffee", "buildNumber": ")") + c.number +
                                   "\"}");
        EXPECT_EQ(BuildManifest::BuildId(), std::optional<std::string>(c.id)) << c.number;
    }
}

TEST_F(BuildManifestTests, MissingOrBrokenManifestReadsUnknown) {
    // The last text is valid JSON, but an array where an object is needed.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>("{not json"),
          std::optional<std::string>("[]")}) {
        BuildManifest::SetResource(text);
        const BuildManifest manifest = BuildManifest::Load();
        EXPECT_EQ(manifest.scmCommitId, "unknown");
        EXPECT_EQ(manifest.buildNumber, "unknown");
        EXPECT_EQ(BuildManifest::BuildId(), "unknown");
    }
    BuildManifest::SetResource(R"({"scmCommitId": "abc", "other": 1})");
    EXPECT_EQ(BuildManifest::Load().scmCommitId, "abc");
    EXPECT_EQ(BuildManifest::BuildId(), std::nullopt) << "a manifest without the member has no build id";
}

TEST(OpenFileDialogTests, PathsAreVerifiedAndPickersAreMissing) {
    const std::string cwd = std::filesystem::current_path().string();
    const std::string tmp = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(OpenFileDialog::VerifyPath(std::nullopt), cwd);
    EXPECT_EQ(OpenFileDialog::VerifyPath("/no/such/place/here"), cwd);
    EXPECT_EQ(OpenFileDialog::VerifyPath(tmp), tmp);
    EXPECT_THROW(OpenFileDialog::OpenFolder(tmp, "Save to"), base::NotImplementedException);
    EXPECT_THROW(OpenFileDialog::OpenFile({"png"}, std::nullopt, "Pick"), base::NotImplementedException);
    EXPECT_THROW(OpenFileDialog::OpenFiles({"png", "jpg"}, tmp, "Pick"), base::NotImplementedException);
}

TEST(SocialMediaUrlsTests, PackagesOfTheFourNetworks) {
    EXPECT_EQ(SocialMediaUrls::Facebook().AndroidAppPackageName, "com.facebook.katana");
    EXPECT_EQ(SocialMediaUrls::Instagram().AndroidAppPackageName, "com.instagram.android");
    EXPECT_EQ(SocialMediaUrls::Discord().AndroidAppPackageName, "com.discord");
    EXPECT_EQ(SocialMediaUrls::Twitter().AndroidAppPackageName, "com.twitter.android");
    // Compares addresses, so an accessor that returned a new object on each call would fail.
    EXPECT_EQ(&SocialMediaUrls::Facebook(), &SocialMediaUrls::Facebook()) << "built once";
    EXPECT_EQ(SocialMediaUrls::Twitter(), SocialMediaUrl::Twitter());
}

}  // namespace
}  // namespace ql
