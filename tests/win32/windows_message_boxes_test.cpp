// The message boxes, shown for real under Wine: a helper thread finds each box as a person
// would see it, reads its caption, text, buttons and place, and answers it.

#include "platform/win32/windows_message_boxes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "window_text.h"

namespace vellumor::win32 {
namespace {

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    std::vector<std::pair<int, std::wstring>> buttons;  // id and caption, in window order
    int defaultButton = 0;
    POINT centre{};
    bool ownerDisabled = false;
    HICON icon = nullptr;  // what the box's icon static shows
};

using test_windows::ClassOf;
using test_windows::TextOf;

HWND WaitForBox(DWORD threadId) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        HWND found = nullptr;
        EnumThreadWindows(
            threadId,
            [](HWND window, LPARAM result) {
                if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) {
                    *reinterpret_cast<HWND*>(result) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Looks at the next box of the thread and answers it by pressing `press` (0: close it).
std::future<SeenBox> AnswerNextBox(DWORD threadId, HWND owner, int press) {
    return std::async(std::launch::async, [=] {
        SeenBox seen;
        HWND box = WaitForBox(threadId);
        if (!box) return seen;
        seen.caption = TextOf(box);
        seen.text = TextOf(GetDlgItem(box, 0xFFFF));
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            // Windows and Wine give the icon static different ids: it is found by its style.
            if (ClassOf(child) == L"Static" &&
                (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            }
            if (ClassOf(child) != L"Button" || !IsWindowVisible(child)) continue;
            seen.buttons.emplace_back(GetDlgCtrlID(child), TextOf(child));
            if ((GetWindowLongPtrW(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
                seen.defaultButton = GetDlgCtrlID(child);
            }
        }
        RECT rect{};
        GetWindowRect(box, &rect);
        seen.centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        seen.ownerDisabled = owner && !IsWindowEnabled(owner);
        if (press == 0) {
            PostMessageW(box, WM_CLOSE, 0, 0);
        } else {
            SendMessageW(GetDlgItem(box, press), BM_CLICK, 0, 0);
        }
        return seen;
    });
}

POINT ScreenCentre() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return {(info.rcWork.left + info.rcWork.right) / 2, (info.rcWork.top + info.rcWork.bottom) / 2};
}

class WindowsMessageBoxesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An owner far from the centre, so that a box centred over it would be noticed.
        owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 120,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        boxes.SetOwner(owner);
    }
    void TearDown() override { DestroyWindow(owner); }

    void ExpectCentred(const SeenBox& seen) {
        POINT centre = ScreenCentre();
        EXPECT_NEAR(seen.centre.x, centre.x, 1);
        EXPECT_NEAR(seen.centre.y, centre.y, 1);
    }

    HWND owner = nullptr;
    WindowsMessageBoxes boxes;
};

TEST_F(WindowsMessageBoxesTest, ErrorBox) {
    auto seen = AnswerNextBox(GetCurrentThreadId(), owner, IDOK);
    boxes.ShowError(u"No file selected");
    SeenBox box = seen.get();
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_EQ(box.text, L"No file selected");
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].first, IDOK);
    EXPECT_EQ(box.buttons[0].second, L"OK");
    EXPECT_TRUE(box.ownerDisabled);
    ExpectCentred(box);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(WindowsMessageBoxesTest, FailureBoxHasTheApplicationTitle) {
    auto seen = AnswerNextBox(GetCurrentThreadId(), owner, IDOK);
    boxes.ShowFailure(u"Access is denied.");
    SeenBox box = seen.get();
    EXPECT_EQ(box.caption, L"Vellumor");
    EXPECT_EQ(box.text, L"Access is denied.");
    ASSERT_EQ(box.buttons.size(), 1u);
    ExpectCentred(box);
}

TEST_F(WindowsMessageBoxesTest, ConfirmBoxButtonsAndAnswers) {
    struct Case {
        int press;
        Answer expected;
    };
    const Case cases[] = {
        {IDYES, Answer::Yes}, {IDNO, Answer::No}, {IDCANCEL, Answer::Cancel}, {0, Answer::Cancel}};
    for (const Case& c : cases) {
        auto seen = AnswerNextBox(GetCurrentThreadId(), owner, c.press);
        Answer answer = boxes.Confirm(
            u"The current project has unsaved changes. Do you want to save them before closing?");
        SeenBox box = seen.get();
        EXPECT_EQ(answer, c.expected) << c.press;
        EXPECT_EQ(box.caption, L"Confirm");
        EXPECT_EQ(box.text,
                  L"The current project has unsaved changes. Do you want to save them before closing?");
        EXPECT_EQ(box.buttons, (std::vector<std::pair<int, std::wstring>>{
                                   {IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}}));
        EXPECT_EQ(box.defaultButton, IDYES);
        ExpectCentred(box);
    }
}

TEST_F(WindowsMessageBoxesTest, RiskQuestionWarnsAndOnlyYesAgrees) {
    struct Case {
        int press;
        Answer expected;
    };
    for (const Case& c : {Case{IDYES, Answer::Yes}, Case{IDNO, Answer::No}}) {
        auto seen = AnswerNextBox(GetCurrentThreadId(), owner, c.press);
        Answer answer = boxes.ConfirmRisk(u"Run it anyway?");
        SeenBox box = seen.get();
        EXPECT_EQ(answer, c.expected) << c.press;
        EXPECT_EQ(box.caption, L"Vellumor");
        EXPECT_EQ(box.text, L"Run it anyway?");
        EXPECT_EQ(box.buttons, (std::vector<std::pair<int, std::wstring>>{{IDYES, L"&Yes"}, {IDNO, L"&No"}}));
        EXPECT_EQ(box.defaultButton, IDNO);
        EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_WARNING));
        EXPECT_TRUE(box.ownerDisabled);
        ExpectCentred(box);
    }
}

TEST_F(WindowsMessageBoxesTest, WithoutOwnerStillCentred) {
    boxes.SetOwner(nullptr);
    auto seen = AnswerNextBox(GetCurrentThreadId(), nullptr, IDOK);
    boxes.ShowError(u"x");
    ExpectCentred(seen.get());
}

TEST_F(WindowsMessageBoxesTest, OnlyTheBoxIsMovedNotLaterWindows) {
    auto seen = AnswerNextBox(GetCurrentThreadId(), owner, IDOK);
    boxes.ShowError(u"x");
    seen.get();
    // The hook is gone: a dialog-class window made afterwards stays where it was put.
    HWND later = CreateWindowExW(0, L"#32770", L"later", WS_POPUP | WS_VISIBLE, 3, 4, 50, 40, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(later, nullptr);
    SetActiveWindow(later);
    RECT rect{};
    GetWindowRect(later, &rect);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 4);
    DestroyWindow(later);
}

}  // namespace
}  // namespace vellumor::win32
