// The Signatures window on the screen: it opens inside the work area of its monitor whatever
// the DPI (at 144 DPI the designed window is wider than the tests' 1280-pixel screen), and
// after a resize its status line and buttons are drawn again at once.
#include "ui/signatures_form.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dispatch_until.h"
#include "fakes/fakes.h"
#include "fakes/signature_fakes.h"
#include "fakes/signing_fakes.h"
#include "platform/win32/signature_check_queue.h"
#include "platform/win32/thread_mailbox.h"
#include "platform/win32/window_placement.h"
#include "ui/control_ids.h"

namespace vellumor {
namespace {

using test_windows::DispatchFor;
using test_windows::DispatchUntil;
using testing::FakeClipboard;
using testing::FakeMessageBoxes;
using testing::FakeSignatureChecker;

constexpr SIZE kDesignedClient{904, 330};  // at 96 DPI
// Set for the process that this file's test starts at another DPI.
constexpr char kChildDpiVariable[] = "VELLUMOR_SIGNATURES_FORM_TEST_DPI";

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::string Show(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The pixels of a control as its window shows them.
std::vector<COLORREF> PixelsOf(HWND window, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

bool OneColour(const std::vector<COLORREF>& pixels) {
    for (COLORREF pixel : pixels)
        if (pixel != pixels.front()) return false;
    return true;
}

class SignaturesFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SignaturesTestOwner";
        RegisterClassW(&windowClass);
        owner_ = CreateWindowExW(0, L"SignaturesTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 80, 619, 582, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        checker_.answers[u"C:\\b.exe"].signedBy = u"Tarnwick Release Signing";
        form_.Setup(GetModuleHandleW(nullptr), owner_, checker_, queue_, clipboard_, boxes_);
    }
    void TearDown() override { DestroyWindow(owner_); }

    // The window opened with a check of two files, once the check has been shown.
    HWND Open() {
        form_.CheckFiles({u"C:\\a.exe", u"C:\\b.exe"});
        HWND window = form_.window();
        // EXPECT, not ASSERT, in a function that returns a value; the test fails all the same.
        EXPECT_TRUE(DispatchUntil(
            [&] { return Status(window).rfind(L"2 files:", 0) == 0; }, "the summary of the two files",
            [&] { return "the status line read \"" + TextToUtf8(win32::FromWide(Status(window))) + "\""; }));
        return window;
    }
    static std::wstring Status(HWND window) {
        wchar_t text[256] = {};
        GetDlgItemTextW(window, ids::SigStatus, text, 256);
        return text;
    }
    // Inside the work area of its monitor, and so is the smallest size it may be made.
    static void ExpectFitsItsMonitor(HWND window) {
        const RECT work = win32::WorkAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
        EXPECT_TRUE(Inside(WindowRect(window), work)) << Show(WindowRect(window)) << " in " << Show(work);
        MINMAXINFO info{};
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_LE(info.ptMinTrackSize.x, work.right - work.left);
        EXPECT_LE(info.ptMinTrackSize.y, work.bottom - work.top);
    }

    FakeSignatureChecker checker_;
    win32::ThreadMailbox mailbox_;
    win32::SignatureCheckQueue queue_{checker_, mailbox_, 2};
    FakeClipboard clipboard_;
    FakeMessageBoxes boxes_;
    TSignaturesForm form_;
    HWND owner_ = nullptr;
};

// Made larger and smaller, as by its frame: the status line and each button show at their new
// places what a full repaint shows there, not a blank rectangle.
TEST_F(SignaturesFormTest, AfterAResizeTheStatusLineAndTheButtonsAreDrawnAtOnce) {
    HWND window = Open();
    const UINT dpi = GetDpiForWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    // Where the screen has room, it opens as designed.
    if (dpi == 96) {
        EXPECT_EQ(client.right, kDesignedClient.cx);
        EXPECT_EQ(client.bottom, kDesignedClient.cy);
    }
    ExpectFitsItsMonitor(window);
    const int bottomControls[] = {ids::SigStatus, ids::SigCheckAgainBtn, ids::SigViewBtn, ids::SigCopyBtn,
                                  IDCANCEL};
    const RECT before = WindowRect(window);
    const SIZE sizes[] = {{before.right - before.left + 200, before.bottom - before.top + 150},
                          {before.right - before.left - 100, before.bottom - before.top - 60}};
    for (const SIZE size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        DispatchFor(300);
        std::vector<std::vector<COLORREF>> drawn;
        for (int id : bottomControls) drawn.push_back(PixelsOf(window, GetDlgItem(window, id)));
        RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DispatchFor(300);
        for (size_t i = 0; i < std::size(bottomControls); ++i) {
            const std::vector<COLORREF> repainted = PixelsOf(window, GetDlgItem(window, bottomControls[i]));
            EXPECT_FALSE(OneColour(repainted)) << "control " << bottomControls[i] << " shows nothing at all";
            EXPECT_TRUE(drawn[i] == repainted)
                << "control " << bottomControls[i] << " was not drawn after the resize";
        }
    }
}

// A modal loop that is not the program's may drop the message that stands for the results that
// wait (Wine's dialog loop does, when a message sent from elsewhere ends its dialog): the list
// still fills, and the summary still comes.
TEST_F(SignaturesFormTest, TheResultsStillShowWhenTheirMessageIsDropped) {
    form_.CheckFiles({u"C:\\a.exe", u"C:\\b.exe"});
    HWND window = form_.window();
    int dropped = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000 && Status(window).rfind(L"2 files:", 0) != 0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The form's own message is taken from the queue and thrown away, as such a loop does.
            if (message.hwnd == window && message.message == WM_APP + 1) {
                ++dropped;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_GT(dropped, 0) << "no message of the form's was seen to drop";
    EXPECT_EQ(Status(window).rfind(L"2 files:", 0), 0u)
        << "waited 10 s for the summary with the form's own message dropped; the status line says: "
        << TextToUtf8(win32::FromWide(Status(window)));
}

// The screen of the tests is 1280 by 1024 pixels; at 144 DPI the designed window is 1356
// pixels wide without its frame, and at 192 DPI even its smallest size is wider than the
// screen. Windows read their DPI when their process starts, so other processes of these tests
// open it at those DPIs.
TEST(SignaturesFormDpiTest, OpensInsideTheWorkAreaAt144And192Dpi) {
    constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
    wchar_t program[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)));
    for (DWORD dpi : {144u, 192u}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &dpi, sizeof dpi),
                  ERROR_SUCCESS);
        std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_filter=SignaturesFormTest.*";
        SetEnvironmentVariableA(kChildDpiVariable, std::to_string(dpi).c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            nullptr, &startup, &process);
        const DWORD error = GetLastError();
        SetEnvironmentVariableA(kChildDpiVariable, nullptr);
        DWORD exitCode = 1;
        if (started) {
            const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
            EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "waited two minutes for the tests";
            GetExitCodeProcess(process.hProcess, &exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels");
        ASSERT_TRUE(started) << "could not start this test program again (" << error << ")";
        EXPECT_EQ(exitCode, 0u) << "the tests failed: their output is above";
    }
}

// Run by the test above, in a process of its own at a higher DPI.
TEST_F(SignaturesFormTest, AtAHigherDpiItOpensInsideTheWorkAreaAndSoDoesItsSmallestSize) {
    const char* variable = std::getenv(kChildDpiVariable);
    if (!variable) GTEST_SKIP() << "run at higher DPIs by SignaturesFormDpiTest";
    const UINT dpi = static_cast<UINT>(std::atoi(variable));
    HWND window = Open();
    ASSERT_EQ(GetDpiForWindow(window), dpi) << "the process did not start at " << dpi << " DPI";
    ExpectFitsItsMonitor(window);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_LT(client.right, MulDiv(kDesignedClient.cx, static_cast<int>(dpi), 96));  // the screen is narrower
    EXPECT_EQ(client.bottom, MulDiv(kDesignedClient.cy, static_cast<int>(dpi), 96));  // and tall enough
    // A move to another monitor at the same DPI, as the system may suggest it: the window keeps
    // to the screen.
    RECT suggested = WindowRect(window);
    suggested.right = suggested.left + 2000;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ExpectFitsItsMonitor(window);
}

}  // namespace
}  // namespace vellumor
