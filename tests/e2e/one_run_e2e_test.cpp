// Signing many files in one run, and finding a first SignTool, end to end: the real
// Vellumor.exe used through its menu, buttons and dialogs, the stand-in SignTool recording
// what reaches it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {
namespace {

const std::wstring kUntitled = L"Vellumor 1.20 - Untitled";

class OneRunTest : public ::testing::Test {
  protected:
    App StartVellumor(const std::wstring& expectedCaption = kUntitled, const std::wstring& arguments = L"",
                      const std::vector<std::pair<std::wstring, std::wstring>>& environment = {}) {
        ClearSettings();
        LaunchOptions options;
        options.arguments = arguments;
        options.environment = {
            {L"VELLUMOR_FAKE_SIGNTOOL_RECORD", record_},
            {L"VELLUMOR_TEST_NO_PAUSE", L"1"},
            {L"VELLUMOR_TEST_RETRY_SECONDS", L"0"},
        };
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        App app = App::Start(options);
        app.WaitForCaption(expectedCaption);
        return app;
    }

    TempFolder folder_;
    std::wstring record_ = folder_.PathOf(L"signtool-calls.txt");
};

// ---------------------------------------------------------------------------------------
// The SignTool dialog's first folder

class WindowsKitsRoot {
  public:
    // KitsRoot10 where the SDK's (32-bit) installer writes it.
    explicit WindowsKitsRoot(const std::wstring& root) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            throw DriverError("cannot create the Windows Kits key");
        }
        RegSetValueExW(key, L"KitsRoot10", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                       static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~WindowsKitsRoot() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, L"KitsRoot10");
            RegCloseKey(key);
        }
    }
    WindowsKitsRoot(const WindowsKitsRoot&) = delete;
    WindowsKitsRoot& operator=(const WindowsKitsRoot&) = delete;

  private:
    static constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots";
};

TEST_F(OneRunTest, TheFirstSignToolIsOfferedFromTheNewestSdk) {
    // A made-up SDK with two versions, each with SignTool for this computer.
    for (const wchar_t* folder :
         {L"Windows Kits", L"Windows Kits\\10", L"Windows Kits\\10\\bin",
          L"Windows Kits\\10\\bin\\10.0.19041.0", L"Windows Kits\\10\\bin\\10.0.19041.0\\x64",
          L"Windows Kits\\10\\bin\\10.0.22621.0", L"Windows Kits\\10\\bin\\10.0.22621.0\\x64"}) {
        ASSERT_TRUE(CreateDirectoryW(folder_.PathOf(folder).c_str(), nullptr));
    }
    folder_.WriteFile(L"Windows Kits\\10\\bin\\10.0.19041.0\\x64\\signtool.exe");
    const std::wstring newest = folder_.WriteFile(L"Windows Kits\\10\\bin\\10.0.22621.0\\x64\\signtool.exe");
    WindowsKitsRoot kits(folder_.PathOf(L"Windows Kits\\10\\"));

    App app = StartVellumor();
    app.StartClick(ids::SignToolBtn);
    FileDialog dialog = app.WaitForFileDialog();
    EXPECT_EQ(dialog.Caption(), L"Locate SignTool.exe");
    EXPECT_EQ(dialog.FileName(), L"signtool.exe");
    dialog.Accept();  // the preset name, in the folder the dialog opened in
    EXPECT_EQ(app.Text(ids::SignToolLocation), newest);
    EXPECT_EQ(app.Caption(), kUntitled + L" *");

    // Now that a SignTool folder is remembered, the dialog opens there, as before.
    app.Type(ids::SignToolLocation, L"");
    app.StartClick(ids::SignToolBtn);
    dialog = app.WaitForFileDialog();
    EXPECT_EQ(dialog.FileName(), L"");
    dialog.Cancel();
}

}  // namespace
}  // namespace vellumor::e2e
