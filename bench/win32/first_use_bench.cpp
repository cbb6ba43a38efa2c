// What the things Vellumor no longer prepares at start-up cost when they are first used: the
// PFX field's Browse (the file dialog, COM and the shell), Options > Certificate... (the
// dialog itself and the certificate stores), Help > About... and the timestamp list's Edit
// List (their dialogs), each against its later uses in the same process. Every round starts a
// fresh Vellumor.exe per action and opens that action's window three times; a time runs from
// the click until the window is on screen and its thread answers.
// Usage: first_use_bench <Vellumor.exe> [rounds, default 11]

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ui/control_ids.h"
#include "version.h"

namespace {

using namespace vellumor;

constexpr double kLimitMs = 10000;
constexpr int kOpenings = 3;

struct Search {
    DWORD processId;
    const wchar_t* className;  // nullptr: any
    HWND except;
    HWND found;
};

// A visible top-level window of the process with that class, other than `except`.
HWND FindWindowOf(DWORD processId, const wchar_t* className, HWND except = nullptr) {
    Search search{processId, className, except, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = L"";
            GetClassNameW(window, name, static_cast<int>(std::size(name)));
            if (owner == s->processId && window != s->except && IsWindowVisible(window) &&
                (!s->className || std::wstring(name) == s->className)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every millisecond until `found` gives a window; nullptr when the time runs out.
template <typename Find>
HWND WaitFor(Find found) {
    double start = Now();
    while (Now() - start < kLimitMs) {
        if (HWND window = found()) return window;
        Sleep(1);
    }
    return nullptr;
}

// The window's thread has gone back to its message loop.
bool Answers(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kLimitMs), &ignored) !=
           0;
}

struct Action {
    const wchar_t* name;
    const wchar_t* windowClass;  // of the window the action opens
    WPARAM command;              // the WM_COMMAND the main window is sent
    bool fromButton;             // a button's click (its handle goes with it) or a menu item
    int closeButton;             // the button that closes the window again
};

constexpr Action kActions[] = {
    {L"Browse (PFX file)", L"#32770", MAKEWPARAM(ids::PFXBtn, BN_CLICKED), true, IDCANCEL},
    {L"Certificate...", ids::kCertificateFormClass, MAKEWPARAM(ids::Certificate1, 0), false, IDCANCEL},
    {L"About...", ids::kAboutFormClass, MAKEWPARAM(ids::About1, 0), false, IDOK},
    {L"Edit List", ids::kTSFormClass, MAKEWPARAM(ids::TSBtn, BN_CLICKED), true, IDCANCEL},
};

// One fresh process: the action's window opened kOpenings times; the times in order.
bool MeasureAction(const std::wstring& program, const Action& action, std::vector<double>& times) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls (%lu)\n", program.c_str(), GetLastError());
        return false;
    }
    const std::wstring ready = L"Vellumor " VELLUMOR_VERSION_TEXT L" - Untitled";
    HWND main = WaitFor([&]() -> HWND {
        HWND window = FindWindowOf(process.dwProcessId, ids::kMainFormClass);
        wchar_t caption[128] = L"";
        if (window) GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
        return window && ready == caption ? window : nullptr;
    });
    bool ok = main && Answers(main);
    for (int opening = 0; ok && opening < kOpenings; ++opening) {
        LPARAM control =
            action.fromButton ? reinterpret_cast<LPARAM>(GetDlgItem(main, LOWORD(action.command))) : 0;
        double start = Now();
        PostMessageW(main, WM_COMMAND, action.command, control);
        HWND opened = WaitFor([&] { return FindWindowOf(process.dwProcessId, action.windowClass, main); });
        ok = opened && Answers(opened);
        times.push_back(Now() - start);
        if (!ok) {
            std::fwprintf(stderr, L"%ls: no %ls window within %.0f ms\n", action.name, action.windowClass,
                          kLimitMs);
            break;
        }
        // Closed as a click on its Cancel (or the About box's Ok) button would.
        PostMessageW(opened, WM_COMMAND, MAKEWPARAM(action.closeButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(opened, action.closeButton)));
        double closing = Now();
        while (IsWindow(opened) && IsWindowVisible(opened) && Now() - closing < kLimitMs) Sleep(1);
        ok = Answers(main);
    }
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok;
}

double Quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

void Report(const wchar_t* action, const wchar_t* which, const std::vector<double>& times) {
    std::wprintf(L"%-18ls %-6ls median %6.1f ms  quartiles %6.1f .. %6.1f  min %6.1f  max %6.1f  (%zu)\n",
                 action, which, Quantile(times, 0.5), Quantile(times, 0.25), Quantile(times, 0.75),
                 Quantile(times, 0), Quantile(times, 1), times.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: first_use_bench <Vellumor.exe> [rounds]\n");
        return 2;
    }
    int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 11;
    std::vector<double> first[std::size(kActions)];
    std::vector<double> later[std::size(kActions)];
    // A warm-up: the first start in a fresh prefix loads everything from disk.
    std::vector<double> warmUp;
    MeasureAction(argv[1], kActions[0], warmUp);
    for (int round = 0; round < rounds; ++round) {
        for (size_t a = 0; a < std::size(kActions); ++a) {
            std::vector<double> times;
            if (!MeasureAction(argv[1], kActions[a], times)) return 1;
            first[a].push_back(times.front());
            later[a].insert(later[a].end(), times.begin() + 1, times.end());
        }
    }
    for (size_t a = 0; a < std::size(kActions); ++a) {
        Report(kActions[a].name, L"first", first[a]);
        Report(kActions[a].name, L"later", later[a]);
    }
    return 0;
}
