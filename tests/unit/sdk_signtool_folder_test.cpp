#include "signing/sdk_signtool_folder.h"

#include <gtest/gtest.h>

#include "fakes/installed_kits_fakes.h"

namespace vellumor {
namespace {

TEST(IsNewerVersionTest, ComparesNumbersByValue) {
    struct Case {
        const char16_t* name;
        const char16_t* than;
        bool newer;
    };
    const Case cases[] = {
        {u"10.0.22621.0", u"10.0.19041.0", true},
        {u"10.0.19041.0", u"10.0.22621.0", false},
        {u"10.0.100000.0", u"10.0.99999.0", true},  // not by text: one more digit
        {u"10.0.22621.1", u"10.0.22621.0", true},
        {u"10.0.22621.0", u"10.0.22621.0", false},
        {u"10.0.022621.0", u"10.0.22621.0", false},  // leading zeros change nothing
        {u"10.0.1", u"10.0", true},
        {u"10.0", u"10.0.1", false},
        {u"99999999999999999999999.1", u"99999999999999999999999.0", true},  // no overflow
        {u"10.0.1.0", u"x64", true},  // any version is newer than a name that is none
        {u"x64", u"10.0.1.0", false},
        {u"arm64", u"x64", false},
        {u"10.0.", u"1.0", false},  // not a version: an empty number
        {u"10..0", u"1.0", false},
        {u"10.0.22621.0a", u"1.0", false},
        {u"", u"1.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNewerVersion(c.name, c.than), c.newer)
            << TextToUtf8(c.name) << " against " << TextToUtf8(c.than);
    }
}

class SdkSignToolFolderTest : public ::testing::Test {
  protected:
    SdkSignToolFolderTest() {
        kits.kitsRoot = u"C:\\Program Files (x86)\\Windows Kits\\10\\";
        kits.folders[kBin] = {u"10.0.19041.0", u"10.0.22621.0", u"x64", u"arm64", u"10.0.9600.0"};
        kits.folders[kBin + u"10.0.19041.0\\"] = {u"x86", u"x64", u"arm64"};
        kits.folders[kBin + u"10.0.22621.0\\"] = {u"x86", u"X64", u"arm64"};
        kits.folders[kBin + u"10.0.9600.0\\"] = {u"x86", u"x64", u"arm64"};
    }

    const Text kBin = u"C:\\Program Files (x86)\\Windows Kits\\10\\bin\\";
    testing::FakeInstalledKits kits;
};

TEST_F(SdkSignToolFolderTest, TheNewestVersionForThisComputer) {
    const std::pair<MachineArchitecture, const char16_t*> cases[] = {
        {MachineArchitecture::X64, u"10.0.22621.0\\x64\\"},
        {MachineArchitecture::X86, u"10.0.22621.0\\x86\\"},
        {MachineArchitecture::Arm64, u"10.0.22621.0\\arm64\\"},
    };
    for (const auto& [architecture, folder] : cases) {
        kits.architecture = architecture;
        EXPECT_EQ(SdkSignToolFolder(kits), kBin + folder);
    }
    kits.architecture = MachineArchitecture::Other;
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
}

TEST_F(SdkSignToolFolderTest, ARootWithoutItsBackslashIsAFolderAllTheSame) {
    kits.kitsRoot = u"C:\\Program Files (x86)\\Windows Kits\\10";
    EXPECT_EQ(SdkSignToolFolder(kits), kBin + u"10.0.22621.0\\x64\\");
}

TEST_F(SdkSignToolFolderTest, AVersionWithoutToolsForThisComputerGivesWayToAnOlderOne) {
    kits.folders[kBin + u"10.0.22621.0\\"] = {u"arm64"};
    EXPECT_EQ(SdkSignToolFolder(kits), kBin + u"10.0.19041.0\\x64\\");
}

TEST_F(SdkSignToolFolderTest, NothingWithoutAnSdk) {
    kits.folders[kBin] = {u"x64", u"x86"};  // tools of an SDK older than the version folders
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
    kits.folders.clear();
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
    kits.kitsRoot.reset();
    kits.listed.clear();
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
    EXPECT_TRUE(kits.listed.empty());
    kits.kitsRoot = u"";
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
}

}  // namespace
}  // namespace vellumor
