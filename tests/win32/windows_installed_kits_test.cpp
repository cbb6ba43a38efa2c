// Finding the newest SDK's SignTool on a made-up Windows Kits tree in the test prefix: the
// registry value of the installed roots, the version folders, this computer's architecture.
#include "platform/win32/windows_installed_kits.h"

#include <gtest/gtest.h>

#include "platform/win32/wide.h"
#include "signing/sdk_signtool_folder.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::TempFolder;
using test_files::UniqueSuffix;

constexpr wchar_t kInstalledRoots[] = L"SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots";

// Every folder on the way to each path, the root's included.
void MakeFolders(const Text& root, std::initializer_list<const char16_t*> paths) {
    for (const char16_t* path : paths) {
        const Text full = root + path;
        for (size_t end = full.find(u'\\'); end != Text::npos; end = full.find(u'\\', end + 1)) {
            CreateDirectoryW(Wide(full.substr(0, end + 1)), nullptr);
        }
    }
}

LSTATUS WriteKitsRoot(REGSAM view, const Text& root) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstalledRoots, 0, nullptr, 0, KEY_SET_VALUE | view,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, L"KitsRoot10", 0, REG_SZ, reinterpret_cast<const BYTE*>(Wide(root)),
                            static_cast<DWORD>((root.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

void DeleteKitsRoot() {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstalledRoots, 0, KEY_SET_VALUE | view, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, L"KitsRoot10");
            RegCloseKey(key);
        }
    }
}

class WindowsInstalledKitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = TempFolder() + u"Windows Kits " + UniqueSuffix() + u"\\10\\";
        MakeFolders(root,
                    {u"bin\\10.0.9600.0\\x64\\", u"bin\\10.0.22621.0\\x64\\", u"bin\\10.0.22621.0\\x86\\",
                     u"bin\\10.0.19041.0\\x64\\", u"bin\\x64\\", u"Include\\10.0.26100.0\\"});
        DeleteKitsRoot();
    }
    void TearDown() override { DeleteKitsRoot(); }

    Text root;
    WindowsInstalledKits kits;
};

TEST_F(WindowsInstalledKitsTest, TheNewestVersionFolderOfThisComputersArchitecture) {
    // The value where a 32-bit installer writes it, and where a 64-bit one would.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        DeleteKitsRoot();
        ASSERT_EQ(WriteKitsRoot(view, root), ERROR_SUCCESS);
        EXPECT_EQ(kits.KitsRoot(), root);
        EXPECT_EQ(SdkSignToolFolder(kits), root + u"bin\\10.0.22621.0\\x64\\");
    }
}

TEST_F(WindowsInstalledKitsTest, ListsFoldersOnly) {
    HANDLE file = CreateFileW(Wide(root + u"bin\\10.0.99999.0"), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    std::vector<Text> names = kits.FolderNames(root + u"bin\\");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<Text>{u"10.0.19041.0", u"10.0.22621.0", u"10.0.9600.0", u"x64"}));
    EXPECT_TRUE(kits.FolderNames(root + u"missing\\").empty());
}

TEST_F(WindowsInstalledKitsTest, NothingWithoutTheRegistryValue) {
    EXPECT_EQ(kits.KitsRoot(), std::nullopt);
    EXPECT_EQ(SdkSignToolFolder(kits), std::nullopt);
}

TEST_F(WindowsInstalledKitsTest, ThisComputerIsX64) {
    // Wine 64-bit on an x86-64 host; a 32-bit build would see the same.
    EXPECT_EQ(kits.NativeArchitecture(), MachineArchitecture::X64);
}

}  // namespace
}  // namespace vellumor::win32
