// Start-up of window programs against a yardstick, measured in rounds that start each program
// once (in an order that turns each round), each start a fresh process: from CreateProcess
// until the main window shows its final caption, which the programs set only after all their
// start-up work (the messages they post to themselves included), then the memory the process
// holds once it has settled. Usage:
//     startup_bench [--rounds=N] [--caption=TEXT] <yardstick> <program>...
// 21 rounds by default; the caption defaults to the one Vellumor shows for an untitled
// project. Each program is closed with WM_CLOSE after its measurement (Vellumor then writes
// its settings and, with nothing modified, ends). Every program is reported against the
// yardstick: the ratio of the medians, and the ratio within each round (both programs met the
// same load then), as median and quartiles.

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "version.h"

namespace {

// Ten seconds: a start that takes longer is a failure, not a figure.
constexpr double kStartLimitMs = 10000;

struct Sample {
    double milliseconds = 0;
    SIZE_T pagefileBytes = 0;
    SIZE_T workingSetBytes = 0;
};

HWND VisibleWindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The caption of a window of another process comes from the system's copy, without a
// message to the program: polling it does not wait for the program's message loop.
std::wstring CaptionOf(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

bool Measure(const std::wstring& program, const std::wstring& finalCaption, Sample& sample) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    double start = Now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls (%lu)\n", program.c_str(), GetLastError());
        return false;
    }
    HWND window = nullptr;
    bool ready = false;
    std::wstring lastCaption;
    while (!ready && Now() - start < kStartLimitMs) {
        if (!window) window = VisibleWindowOf(process.dwProcessId);
        if (window) {
            lastCaption = CaptionOf(window);
            ready = lastCaption == finalCaption;
        }
        if (!ready) Sleep(1);
    }
    sample.milliseconds = Now() - start;
    if (!ready) {
        std::fwprintf(stderr, L"%ls: no window captioned \"%ls\" within %.0f ms (last seen: \"%ls\")\n",
                      program.c_str(), finalCaption.c_str(), kStartLimitMs, lastCaption.c_str());
    }
    // Settled: idle, and its memory read a moment later.
    WaitForInputIdle(process.hProcess, 5000);
    Sleep(300);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof(memory))) {
        sample.pagefileBytes = memory.PagefileUsage;
        sample.workingSetBytes = memory.WorkingSetSize;
    }
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ready;
}

// The value below which the given share of the values lie (nearest rank).
double Quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

std::vector<double> Values(const std::vector<Sample>& samples,
                           const std::function<double(const Sample&)>& of) {
    std::vector<double> values;
    for (const Sample& s : samples) values.push_back(of(s));
    return values;
}

double Milliseconds(const Sample& s) { return s.milliseconds; }
double PagefileMiB(const Sample& s) { return static_cast<double>(s.pagefileBytes) / (1024.0 * 1024.0); }
double WorkingSetMiB(const Sample& s) { return static_cast<double>(s.workingSetBytes) / (1024.0 * 1024.0); }

std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void Report(const std::wstring& name, const std::vector<Sample>& samples) {
    std::wprintf(L"%ls samples (ms, in order):", name.c_str());
    for (const Sample& s : samples) std::wprintf(L" %.0f", s.milliseconds);
    std::wprintf(L"\n");
    std::vector<double> times = Values(samples, Milliseconds);
    std::wprintf(
        L"%-26ls start-up median %6.1f ms  quartiles %6.1f .. %6.1f  min %6.1f  max %6.1f | "
        L"pagefile %5.2f MiB  working set %5.2f MiB (medians)\n",
        name.c_str(), Quantile(times, 0.5), Quantile(times, 0.25), Quantile(times, 0.75), Quantile(times, 0),
        Quantile(times, 1), Quantile(Values(samples, PagefileMiB), 0.5),
        Quantile(Values(samples, WorkingSetMiB), 0.5));
}

void ReportAgainst(const std::wstring& name, const std::vector<Sample>& samples,
                   const std::vector<Sample>& yardstick) {
    std::vector<double> roundRatios;
    for (size_t round = 0; round < samples.size(); ++round)
        roundRatios.push_back(samples[round].milliseconds / yardstick[round].milliseconds);
    const double timeRatio =
        Quantile(Values(samples, Milliseconds), 0.5) / Quantile(Values(yardstick, Milliseconds), 0.5);
    const double memoryRatio =
        Quantile(Values(samples, PagefileMiB), 0.5) / Quantile(Values(yardstick, PagefileMiB), 0.5);
    std::wprintf(
        L"%ls / yardstick: start-up %.2f (medians; per round: median %.2f, quartiles %.2f .. %.2f), "
        L"memory (pagefile) %.2f\n",
        name.c_str(), timeRatio, Quantile(roundRatios, 0.5), Quantile(roundRatios, 0.25),
        Quantile(roundRatios, 0.75), memoryRatio);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int rounds = 21;
    std::wstring caption = L"Vellumor " VELLUMOR_VERSION_TEXT L" - Untitled";
    std::vector<std::wstring> programs;  // the yardstick first
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument.rfind(L"--rounds=", 0) == 0) {
            rounds = std::max(1, _wtoi(argument.c_str() + 9));
        } else if (argument.rfind(L"--caption=", 0) == 0) {
            caption = argument.substr(10);
        } else {
            programs.push_back(argument);
        }
    }
    if (programs.size() < 2) {
        std::fwprintf(stderr,
                      L"usage: startup_bench [--rounds=N] [--caption=TEXT] <yardstick> <program>...\n");
        return 2;
    }
    // One warm-up each: the first start of a program in a fresh prefix loads everything
    // from disk.
    Sample warmUp;
    for (const std::wstring& program : programs) Measure(program, caption, warmUp);
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t step = 0; step < programs.size(); ++step) {
            const size_t which = (static_cast<size_t>(round) + step) % programs.size();
            Sample sample;
            if (!Measure(programs[which], caption, sample)) return 1;
            samples[which].push_back(sample);
        }
    }
    std::wprintf(L"%d rounds, each program started once per round\n", rounds);
    for (size_t i = 0; i < programs.size(); ++i) {
        Report(FileNameOf(programs[i]) + (i == 0 ? L" (yardstick)" : L""), samples[i]);
    }
    for (size_t i = 1; i < programs.size(); ++i)
        ReportAgainst(FileNameOf(programs[i]), samples[i], samples[0]);
    return 0;
}
