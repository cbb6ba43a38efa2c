// Start-up of two window programs, measured alternately in one run: from CreateProcess to
// the main window shown and the process idle (waiting for input), then the memory the idle
// process holds. Usage: startup_bench <program A> <program B> [rounds]
// Each program is closed with WM_CLOSE after its measurement (Vellumor then writes its
// settings and, with nothing modified, ends).

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"

namespace {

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

bool Measure(const std::wstring& program, Sample& sample) {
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
    for (int attempt = 0; attempt < 30000 && !ready; ++attempt) {
        if (WaitForInputIdle(process.hProcess, 0) == 0) {
            window = VisibleWindowOf(process.dwProcessId);
            // Idle with its window on screen, and idle again after that (the program's own
            // start-up message has been handled).
            ready = window && WaitForInputIdle(process.hProcess, 0) == 0;
        }
        if (!ready) Sleep(1);
    }
    sample.milliseconds = Now() - start;
    Sleep(300);  // let it settle before its memory is read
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

void Report(const wchar_t* name, std::vector<Sample> samples) {
    std::wprintf(L"%-12ls samples (ms, in order):", name);
    for (const Sample& s : samples) std::wprintf(L" %.0f", s.milliseconds);
    std::wprintf(L"\n");
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.milliseconds < b.milliseconds; });
    double sum = 0;
    for (const Sample& s : samples) sum += s.milliseconds;
    const Sample& median = samples[samples.size() / 2];
    std::wprintf(
        L"%-12ls start-up median %7.1f ms  mean %7.1f ms  min %7.1f ms  max %7.1f ms | "
        L"pagefile %6.0f KiB  working set %6.0f KiB\n",
        name, median.milliseconds, sum / static_cast<double>(samples.size()), samples.front().milliseconds,
        samples.back().milliseconds, static_cast<double>(median.pagefileBytes) / 1024.0,
        static_cast<double>(median.workingSetBytes) / 1024.0);
}

double Median(std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.milliseconds < b.milliseconds; });
    return samples[samples.size() / 2].milliseconds;
}

double MedianPagefile(std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.pagefileBytes < b.pagefileBytes; });
    return static_cast<double>(samples[samples.size() / 2].pagefileBytes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: startup_bench <program A> <program B> [rounds]\n");
        return 2;
    }
    int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 10;
    std::vector<Sample> first;
    std::vector<Sample> second;
    // One warm-up each: the first start of a program in a fresh prefix loads everything
    // from disk.
    Sample warmUp;
    Measure(argv[1], warmUp);
    Measure(argv[2], warmUp);
    for (int round = 0; round < rounds; ++round) {
        Sample a, b;
        if (!Measure(argv[1], a) || !Measure(argv[2], b)) return 1;
        first.push_back(a);
        second.push_back(b);
    }
    Report(L"program A", first);
    Report(L"program B", second);
    std::wprintf(L"A / B (medians): start-up %.2f, idle memory (pagefile) %.2f, over %d alternating rounds\n",
                 Median(first) / Median(second), MedianPagefile(first) / MedianPagefile(second), rounds);
    return 0;
}
