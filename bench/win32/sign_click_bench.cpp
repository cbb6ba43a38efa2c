// A Sign Files click of many large files that checks their signatures before and after its
// runs ("Try Other Timestamp Services" and "Check Signatures After Signing" on), while the
// main window's thread goes on turning its message loop: the longest turn from the click
// until the Signatures window has shown its summary (the goal: under 50 ms), the turn of the
// click itself apart, and the whole time; two clicks, one after the other, since the first
// click of a process also loads the system's verification to check SignTool's signature. The
// real main window, signing run, batch files and Signatures window in this process; the
// stand-in SignTool signs nothing, so the files stay as they were and each click ends after
// its first attempt.
// Given a folder of signed and timestamped programs besides, a click with "Skip Files Already
// Signed" on over them: every file is left as it was, nothing starts, and the Signatures window
// opens once the click's checks before the runs have ended; that time (the goal: at most 1.5
// times the floor, each byte of the files read once and hashed with SHA-256, measured here too)
// and the longest turn of the loop meanwhile.
// Usage: sign_click_bench SIGNTOOL FOLDER [TIMESTAMPED FOLDER]   (every *.exe of FOLDER is signed)
//
// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench_clock.h"
#include "bench_files.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_file_identity.h"
#include "platform/win32/windows_registry.h"
#include "signatures_status.h"
#include "signing/trusted_programs.h"
#include "ui/control_ids.h"

namespace {

// One turn of the main window's message loop: one message handled, or a wait of at most 5 ms
// for one to come. The message it handled (0: a wait) and whether it was the click.
struct Turn {
    UINT handled = 0;
    bool theClick = false;
};
Turn OneTurn(vellumor::Application& app, HWND signButton) {
    MSG message{};
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        return {};
    }
    const bool theClick =
        message.message == WM_COMMAND && message.lParam == reinterpret_cast<LPARAM>(signButton);
    if (!app.mainForm().PreTranslateMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return {message.message, theClick};
}

// Clicks with "Skip Files Already Signed" over the folder's programs, all signed already, each
// timed until the Signatures window opens (the checks before the runs) and until its summary,
// alternating with the floor; the medians.
int SkippingClicks(vellumor::Application& app, HWND signButton, vellumor::ProjectValues values,
                   const std::wstring& folder) {
    const std::vector<std::wstring> programs = ProgramsIn(folder);
    if (programs.empty()) {
        std::fprintf(stderr, "no programs in the timestamped folder\n");
        return 2;
    }
    BCRYPT_ALG_HANDLE sha256 = nullptr;
    if (BCryptOpenAlgorithmProvider(&sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return 1;
    std::vector<unsigned char> buffer(1 << 20);
    for (const std::wstring& program : programs) ReadAndHash(program, sha256, buffer);
    values.files.clear();
    for (const std::wstring& program : programs) values.files.push_back(vellumor::win32::FromWide(program));
    values.skipSigned = true;
    values.checkSignatures = false;  // the window opens all the same: nothing started
    app.mainForm().WriteValues(values);
    const std::wstring done = std::to_wstring(programs.size()) + L" files: " +
                              std::to_wstring(programs.size()) + L" left as they were";
    std::vector<double> opened, summarized, floor, longestTurns;
    for (int click = 0; click < 5; ++click) {
        HWND signatures = FindWindowW(vellumor::ids::kSignaturesFormClass, nullptr);
        if (signatures) ShowWindow(signatures, SW_HIDE);
        PostMessageW(app.mainForm().window(), WM_COMMAND, MAKEWPARAM(vellumor::ids::SignBtn, BN_CLICKED),
                     reinterpret_cast<LPARAM>(signButton));
        const double start = Now();
        double last = start;
        double longest = 0;
        double shownAt = 0;
        while (Now() - start < 900000) {
            const bool theClick = OneTurn(app, signButton).theClick;
            const double now = Now();
            if (!theClick) longest = std::max(longest, now - last);
            last = now;
            if (!signatures) signatures = FindWindowW(vellumor::ids::kSignaturesFormClass, nullptr);
            if (signatures && IsWindowVisible(signatures)) {
                if (shownAt == 0) shownAt = now - start;
                if (SignaturesStatus(signatures) == done) break;
            }
        }
        if (!signatures || SignaturesStatus(signatures) != done) {
            std::wprintf(L"the skipping click did not leave every file as it was: %ls\n",
                         signatures ? SignaturesStatus(signatures).c_str() : L"(no window)");
            return 1;
        }
        opened.push_back(shownAt);
        summarized.push_back(Now() - start);
        longestTurns.push_back(longest);
        const double floorStart = Now();
        for (const std::wstring& program : programs) ReadAndHash(program, sha256, buffer);
        floor.push_back(Now() - floorStart);
    }
    BCryptCloseAlgorithmProvider(sha256, 0);
    const double checks = Median(opened), base = Median(floor);
    std::printf(
        "skipping click, %zu files signed already (nothing starts), median of %zu clicks: the checks before "
        "the runs (click to the Signatures window) %.0f ms, to its summary %.0f ms, longest turn %.1f ms\n",
        programs.size(), opened.size(), checks, Median(summarized), Median(longestTurns));
    std::printf("floor (read + SHA-256 with BCrypt): %.0f ms\n", base);
    std::printf("ratio skipping click's checks / floor: %.2f (the target: at most 1.5)\n", checks / base);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sign_click_bench SIGNTOOL FOLDER\n");
        return 2;
    }
    using vellumor::Text;
    const Text signTool = vellumor::win32::FromWide(argv[1]);
    std::vector<Text> files;
    for (const std::wstring& program : ProgramsIn(argv[2]))
        files.push_back(vellumor::win32::FromWide(program));
    if (files.empty()) {
        std::fprintf(stderr, "no programs in the folder\n");
        return 2;
    }
    // Run without a question, as a Yes to it would have it.
    {
        vellumor::win32::WindowsFileIdentity identity;
        vellumor::win32::WindowsRegistry registry;
        vellumor::TrustedPrograms(registry).Add(identity.FullPath(signTool),
                                                identity.Sha256(signTool).sha256);
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    vellumor::Application app(GetModuleHandleW(nullptr), Text());
    if (!app.Create()) return 1;
    app.mainForm().Show(SW_SHOWNORMAL);

    vellumor::ProjectValues values;
    values.signToolLocation = signTool;
    values.timeStampLocation = u"http://127.0.0.1:9/";
    values.files = files;
    values.oneRun = true;
    values.checkSignatures = true;
    values.timestampFallback = true;
    app.mainForm().WriteValues(values);
    HWND signButton = GetDlgItem(app.mainForm().window(), vellumor::ids::SignBtn);
    const std::wstring done = std::to_wstring(files.size()) + L" files:";
    for (int click = 1; click <= 2; ++click) {
        HWND signatures = FindWindowW(vellumor::ids::kSignaturesFormClass, nullptr);
        if (signatures) ShowWindow(signatures, SW_HIDE);
        PostMessageW(app.mainForm().window(), WM_COMMAND, MAKEWPARAM(vellumor::ids::SignBtn, BN_CLICKED),
                     reinterpret_cast<LPARAM>(signButton));
        const double start = Now();
        double last = start;
        double clickTurn = 0;
        double longest = 0;  // of every other turn
        double longestAt = 0;
        UINT longestMessage = 0;  // the message handled in the longest turn; 0: a wait
        long turns = 0;
        while (Now() - start < 900000) {
            const auto [handled, theClick] = OneTurn(app, signButton);
            const double now = Now();
            if (theClick) {
                clickTurn = now - last;
            } else if (now - last > longest) {
                longest = now - last;
                longestAt = last - start;
                longestMessage = handled;
            }
            last = now;
            ++turns;
            if (!signatures) signatures = FindWindowW(vellumor::ids::kSignaturesFormClass, nullptr);
            if (signatures && IsWindowVisible(signatures) && SignaturesStatus(signatures).rfind(done, 0) == 0)
                break;
        }
        std::printf(
            "click %d, %zu files: click to summary %.0f ms, %ld loop turns, the click's own turn %.1f ms, "
            "longest other turn %.1f ms (from %.0f ms on, message 0x%04X)\n",
            click, files.size(), Now() - start, turns, clickTurn, longest, longestAt, longestMessage);
        std::wprintf(L"status: %ls\n", signatures ? SignaturesStatus(signatures).c_str() : L"(no window)");
    }
    if (argc > 3) return SkippingClicks(app, signButton, values, argv[3]);
    return 0;
}
