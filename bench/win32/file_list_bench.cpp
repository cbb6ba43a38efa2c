// The file list's bulk operations on the real main window, in this process: replacing the
// list with N entries (as a project load does: drawing off, one redraw, then the scroll
// extent), the scroll extent alone, how often the list paints afterwards, and for contrast
// the same entries added one by one with drawing left on (only up to 2,000 entries: the
// list then grows its storage and redraws its scroll bar at every entry, which under Wine
// turns into minutes). Usage: file_list_bench [N...]

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench_clock.h"
#include "ui/control_ids.h"

namespace {

int g_paints = 0;
WNDPROC g_listProc = nullptr;

// Counts the list's paints. A plain window procedure in front of the list's own: the
// common controls' subclassing helpers cost more per message under Wine than the list's
// own work, and would be measured instead of it.
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++g_paints;
    return CallWindowProcW(g_listProc, window, message, wParam, lParam);
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::vector<vellumor::Text> Entries(size_t count) {
    std::vector<vellumor::Text> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::u16string number;
        for (char c : std::to_string(i)) number += static_cast<char16_t>(c);
        entries.push_back(u"C:\\Builds\\Release\\Component " + number + u"\\Setup-" + number + u".exe");
    }
    return entries;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    std::vector<size_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(static_cast<size_t>(_wtoi(argv[i])));
    if (counts.empty()) counts = {2000, 10000, 50000, 100000};

    vellumor::Application app(GetModuleHandleW(nullptr), vellumor::Text());
    if (!app.Create()) return 1;
    vellumor::TMainForm& form = app.mainForm();
    form.Show(SW_SHOWNORMAL);
    Pump();
    HWND list = form.Control(vellumor::ids::FileList);
    g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));

    std::printf("%10s %16s %16s %10s %22s\n", "entries", "bulk write ms", "extent only ms", "paints",
                "one by one, drawn ms");
    for (size_t count : counts) {
        vellumor::ProjectValues values;
        values.files = Entries(count);
        form.WriteValues(vellumor::ProjectValues{});
        Pump();

        g_paints = 0;
        double start = Now();
        form.WriteValues(values);
        double bulk = Now() - start;
        Pump();
        UpdateWindow(list);
        int paints = g_paints;

        start = Now();
        form.UpdateScrollWidth();
        double extent = Now() - start;

        // For contrast: the same entries added one at a time with drawing on.
        double drawn = -1;
        if (count <= 2000) {
            SendMessageW(list, LB_RESETCONTENT, 0, 0);
            Pump();
            start = Now();
            for (const vellumor::Text& entry : values.files) {
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            }
            drawn = Now() - start;
            Pump();
        }

        if (drawn >= 0) {
            std::printf("%10zu %16.1f %16.1f %10d %22.1f\n", count, bulk, extent, paints, drawn);
        } else {
            std::printf("%10zu %16.1f %16.1f %10d %22s\n", count, bulk, extent, paints, "-");
        }
        std::fflush(stdout);
    }
    form.WriteValues(vellumor::ProjectValues{});
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
    return 0;
}
