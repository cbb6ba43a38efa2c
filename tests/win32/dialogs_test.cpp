// The Timestamp Servers and About dialogs, created in this process over a stand-in main
// window and used the way a person would: keys and clicks reach them through their own
// modal loop, posted from a timer that runs inside that loop.

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog_script.h"
#include "fakes/signing_fakes.h"
#include "main_window/web_links.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "ui/about_form.h"
#include "ui/control_ids.h"
#include "ui/ts_form.h"
#include "window_text.h"

namespace vellumor {
namespace {

using Lines = std::vector<Text>;

using test_windows::ClassOf;
using test_windows::ExStyleOf;
using test_windows::PostKey;
using test_windows::Script;
using test_windows::StyleOf;

using testing::FakeShell;
using Started = std::vector<FakeShell::Started>;

// A shell that never finds a browser: the dialogs must not care.
class NoBrowserShell : public FakeShell {
  public:
    // The About tests and the FAQ test start one page at most, so eight false entries cover more
    // starts than any of them makes.
    NoBrowserShell() { results.assign(8, false); }
};

// Gives the window's text as Text, so that it compares directly with u"" literals and with the
// strings of a Lines list.
Text WindowText(HWND window) { return win32::FromWide(test_windows::TextOf(window)); }

// Where a control lies inside the dialog. GetWindowRect answers in screen coordinates; mapping
// from HWND_DESKTOP to the dialog makes them relative to its client area. The count of 2 treats
// the RECT as two points, top left and bottom right, so both corners move.
RECT ClientRectIn(HWND control, HWND dialog) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Reads back the font a control was given. A control still on the system font answers WM_GETFONT
// with null: that is recorded as a failure, and the zeroed LOGFONTW goes back to the caller, whose
// own comparisons then fail too.
LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    GetObjectW(handle, sizeof(font), &font);
    return font;
}

// A control's place in the dialog's client area, in pixels at 96 DPI. ExpectBox scales it to the
// DPI under test.
struct Box {
    int left, top, width, height;
};

// Position and size are scaled separately, and MulDiv rounds to the nearest pixel. For the About
// button at 144 DPI, left 113 becomes 170 and width 137 becomes 206, so its right edge is at 376;
// scaling the edge itself (250) would give 375. Layout code has to round in the same way to match.
void ExpectBox(HWND control, HWND dialog, Box box, UINT dpi, const char* what) {
    RECT rect = ClientRectIn(control, dialog);
    EXPECT_EQ(rect.left, MulDiv(box.left, dpi, 96)) << what;
    EXPECT_EQ(rect.top, MulDiv(box.top, dpi, 96)) << what;
    EXPECT_EQ(rect.right - rect.left, MulDiv(box.width, dpi, 96)) << what;
    EXPECT_EQ(rect.bottom - rect.top, MulDiv(box.height, dpi, 96)) << what;
}

// A client rectangle starts at 0,0, so its right and bottom are the width and height. The frame
// and caption are left out, as their size depends on the system.
void ExpectClientSize(HWND dialog, int width, int height, UINT dpi) {
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, MulDiv(width, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(height, dpi, 96));
}

// A stand-in main window for the dialogs to belong to.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DialogTestOwner";
        // The result is not looked at: the class outlives the window, so when several tests run in
        // one process the later registrations fail and the class from the first is used. The check
        // on owner_ below shows whether a usable class was there.
        RegisterClassW(&windowClass);
        owner_ = CreateWindowExW(0, L"DialogTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80,
                                 619, 582, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        // The layout tests expect the dialogs to be laid out for the owner's DPI, so they hold on
        // a scaled display as well.
        dpi_ = GetDpiForWindow(owner_);
    }
    // Destroying an owner also destroys the windows it owns. The dialog is therefore gone before
    // the fixture's form_ member is destructed, which happens after TearDown.
    void TearDown() override { DestroyWindow(owner_); }

    HWND owner_ = nullptr;
    UINT dpi_ = 96;
};

// ---- Timestamp Servers -------------------------------------------------------------------

class TSFormTest : public DialogTest {
  protected:
    void SetUp() override {
        // The base must run first: the form needs owner_ to exist when it is created.
        DialogTest::SetUp();
        form_.Create(GetModuleHandleW(nullptr), owner_);
        dialog_ = form_.window();
        ASSERT_NE(dialog_, nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    // Shows the dialog with `servers`, runs the steps inside it and returns its answer.
    bool Edit(Lines& servers, std::vector<Script::Step> steps) {
        // The script has to exist before the dialog is shown: EditServerList does not return until
        // the dialog closes, and the timer started here is what runs the steps inside that call.
        // The script's destructor stops the timer when Edit returns.
        Script script(std::move(steps), dialog_);
        bool changed = form_.EditServerList(servers);
        // False here means that the dialog closed before the last step had run, so some of the
        // test's checks were skipped.
        EXPECT_TRUE(script.finished());
        return changed;
    }

    // One form serves the whole test, so state it keeps between showings, such as its position,
    // carries over from one Edit call to the next.
    TTSForm form_;
    HWND dialog_ = nullptr;
};

TEST_F(TSFormTest, IsAHiddenFixedDialogLaidOutAsDesigned) {
    EXPECT_EQ(ClassOf(dialog_), ids::kTSFormClass);
    EXPECT_EQ(WindowText(dialog_), u"Timestamp Servers");
    EXPECT_FALSE(IsWindowVisible(dialog_));
    // The main window must be the owner, not a parent: an owned window stays above its owner
    // without being clipped to it.
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), owner_);
    DWORD style = StyleOf(dialog_);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask keeps a
    // window that has just a border from passing.
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    EXPECT_TRUE(ExStyleOf(dialog_) & WS_EX_DLGMODALFRAME);
    ExpectClientSize(dialog_, 577, 310, dpi_);

    HWND list = Item(ids::TSList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ClassOf(list), L"Edit");
    DWORD listStyle = StyleOf(list);
    EXPECT_TRUE(listStyle & ES_MULTILINE);
    // ES_WANTRETURN lets Enter insert a line break in the box instead of going to the dialog as a
    // button press.
    EXPECT_TRUE(listStyle & ES_WANTRETURN);
    EXPECT_TRUE(listStyle & WS_VSCROLL);
    // A multi-line edit control wraps when it has neither of these styles.
    EXPECT_FALSE(listStyle & (ES_AUTOHSCROLL | WS_HSCROLL)) << "long lines wrap";
    ExpectBox(list, dialog_, {0, 0, 577, 249}, dpi_, "TSList");
    ExpectBox(Item(IDOK), dialog_, {184, 272, 89, 25}, dpi_, "OkBtn");
    ExpectBox(Item(IDCANCEL), dialog_, {304, 272, 89, 25}, dpi_, "CancelBtn");
    EXPECT_EQ(WindowText(Item(IDOK)), u"Ok");
    EXPECT_EQ(WindowText(Item(IDCANCEL)), u"Cancel");
    for (int id : {IDOK, IDCANCEL}) {
        // BS_PUSHBUTTON is zero, so it cannot be tested as a flag: the type bits are masked out
        // and compared as a whole.
        EXPECT_EQ(StyleOf(Item(id)) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << "no default button";
    }
    for (int id : {static_cast<int>(ids::TSList), IDOK, IDCANCEL}) {
        LOGFONTW font = FontOf(Item(id));
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
        // A negative lfHeight asks for a character height, without internal leading. At 96 DPI
        // this is -11, at 144 it is -17 (16.5 rounded up).
        EXPECT_EQ(font.lfHeight, -MulDiv(11, dpi_, 96));
    }
    // Tab order: TSList, OkBtn, CancelBtn, and round again.
    EXPECT_EQ(GetNextDlgTabItem(dialog_, list, FALSE), Item(IDOK));
    EXPECT_EQ(GetNextDlgTabItem(dialog_, Item(IDOK), FALSE), Item(IDCANCEL));
    EXPECT_EQ(GetNextDlgTabItem(dialog_, Item(IDCANCEL), FALSE), list);
}

TEST_F(TSFormTest, OkReplacesTheListWithTheTrimmedLinesOfTheText) {
    Lines servers{u"http://a.example/authenticode", u"", u"http://b.example/x "};
    bool ownerDisabledWhileShown = false;
    bool changed =
        Edit(servers, {
                          [&] {
                              EXPECT_TRUE(IsWindowVisible(dialog_));
                              ownerDisabledWhileShown = !IsWindowEnabled(owner_);
                              EXPECT_EQ(GetFocus(), Item(ids::TSList));
                              // Each entry is followed by a line break, the last one too, and the
                              // blank entry and the trailing space are shown unchanged. The caret
                              // can thus start a new entry at the end of the text.
                              EXPECT_EQ(WindowText(Item(ids::TSList)),
                                        u"http://a.example/authenticode\r\n\r\nhttp://b.example/x \r\n");
                              SetWindowTextW(Item(ids::TSList),
                                             L"\r\n  http://c.example/ \r\n\r\nhttp://d.example\r\n\r\n");
                          },
                          [&] { SendMessageW(Item(IDOK), BM_CLICK, 0, 0); },
                      });
    EXPECT_TRUE(changed);
    EXPECT_EQ(servers, (Lines{u"http://c.example/ ", u"", u"http://d.example"}));
    EXPECT_TRUE(ownerDisabledWhileShown);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

// Text of nothing but spaces and breaks trims to nothing, and that gives no entries rather than a
// single empty one. The answer is still true, as Ok was pressed.
TEST_F(TSFormTest, AnEmptiedBoxGivesAnEmptyList) {
    Lines servers{u"http://a.example/"};
    EXPECT_TRUE(Edit(servers, {
                                  [&] { SetWindowTextW(Item(ids::TSList), L" \r\n "); },
                                  [&] { SendMessageW(Item(IDOK), BM_CLICK, 0, 0); },
                              }));
    EXPECT_TRUE(servers.empty());
}

TEST_F(TSFormTest, CancelEscapeAndCloseKeepTheListAndTheNextShowingStartsFromIt) {
    const Lines original{u"http://a.example/", u"http://b.example/"};
    const std::pair<const char*, Script::Step> ways[] = {
        {"Cancel", [&] { SendMessageW(Item(IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape", [] { PostKey(VK_ESCAPE); }},
        {"close", [&] { PostMessageW(dialog_, WM_CLOSE, 0, 0); }},
    };
    // The same form is shown three times. From the second pass on, the box still held the
    // discarded text of the pass before, so the check on shownText proves that a showing fills it
    // again from the list.
    for (const auto& [what, close] : ways) {
        Lines servers = original;
        Text shownText;
        bool changed = Edit(servers, {
                                         [&] {
                                             // Read before the next line overwrites it; this is
                                             // the text the dialog itself put there.
                                             shownText = WindowText(Item(ids::TSList));
                                             SetWindowTextW(Item(ids::TSList), L"http://edited.example/");
                                         },
                                         close,
                                     });
        EXPECT_FALSE(changed) << what;
        EXPECT_EQ(servers, original) << what;
        EXPECT_EQ(shownText, u"http://a.example/\r\nhttp://b.example/\r\n")
            << what << ": not the edited text";
        EXPECT_TRUE(IsWindowEnabled(owner_)) << what;
        EXPECT_FALSE(IsWindowVisible(dialog_)) << what;
    }
}

TEST_F(TSFormTest, EnterStartsANewLineAndTabReachesTheButtons) {
    Lines servers{u"a"};
    bool changed = Edit(servers, {
                                     [&] {
                                         // "a" and its break are three characters, so position 3
                                         // is the very end and the typed text makes new lines
                                         // after "a".
                                         SendMessageW(Item(ids::TSList), EM_SETSEL, 3, 3);  // after "a\r\n"
                                         // The modal loop turns these key messages into
                                         // characters; with Shift up, the B key gives a small b.
                                         // The keys are posted, so their effect can be seen no
                                         // earlier than the next step.
                                         PostKey('B');
                                         PostKey(VK_RETURN);
                                         PostKey('C');
                                     },
                                     [&] {
                                         EXPECT_TRUE(IsWindowVisible(dialog_))
                                             << "Enter in the box must not close the dialog";
                                         EXPECT_EQ(WindowText(Item(ids::TSList)), u"a\r\nb\r\nc");
                                         PostKey(VK_TAB);
                                     },
                                     [&] {
                                         // Tab left the box instead of putting a tab character
                                         // into it.
                                         EXPECT_EQ(GetFocus(), Item(IDOK));
                                         PostKey(VK_TAB);
                                     },
                                     [&] {
                                         EXPECT_EQ(GetFocus(), Item(IDCANCEL));
                                         // The focus is on Cancel at this point. It must move
                                         // before PostKey is called, because PostKey looks up the
                                         // focused control at that moment.
                                         SetFocus(Item(IDOK));
                                         PostKey(VK_RETURN);  // presses the focused button, here Ok
                                     },
                                 });
    EXPECT_TRUE(changed);
    EXPECT_EQ(servers, (Lines{u"a", u"b", u"c"}));
}

// With no default button, Enter acts on the button that has the focus. The box is changed to "b"
// first, so a wrong press of Ok would show up in the list.
TEST_F(TSFormTest, EnterOnTheFocusedCancelButtonCancels) {
    Lines servers{u"a"};
    EXPECT_FALSE(Edit(servers, {
                                   [&] {
                                       SetWindowTextW(Item(ids::TSList), L"b");
                                       SetFocus(Item(IDCANCEL));
                                       PostKey(VK_RETURN);
                                   },
                               }));
    EXPECT_EQ(servers, (Lines{u"a"}));
}

TEST_F(TSFormTest, CentredOverTheOwnerFirstThenWhereItWasLastClosed) {
    Lines servers;
    RECT first{};
    Edit(servers, {
                      [&] {
                          // Taken before the move, so it holds the place the dialog chose for
                          // itself. SWP_NOSIZE makes the move ignore the zero width and height.
                          GetWindowRect(dialog_, &first);
                          SetWindowPos(dialog_, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                      },
                      [&] { SendMessageW(Item(IDCANCEL), BM_CLICK, 0, 0); },
                  });
    RECT owner;
    GetWindowRect(owner_, &owner);
    // The halves are whole numbers, so the two centres may differ by a pixel through rounding
    // alone.
    EXPECT_NEAR((first.left + first.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((first.top + first.bottom) / 2, (owner.top + owner.bottom) / 2, 1);

    // With the owner 200 pixels further right and 120 further down, centring again would put the
    // dialog elsewhere. Finding it at 40,30 shows that the place it was closed at was used.
    SetWindowPos(owner_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT second{};
    Edit(servers, {
                      [&] {
                          GetWindowRect(dialog_, &second);
                          SendMessageW(Item(IDCANCEL), BM_CLICK, 0, 0);
                      },
                  });
    EXPECT_EQ(second.left, 40);
    EXPECT_EQ(second.top, 30);
}

TEST_F(TSFormTest, ARequestWhileShownIsRefusedAndTheListStays) {
    Lines servers{u"a"};
    Lines other{u"x"};
    // Starts as true, so the false expected below can come only from the refused call. That call
    // is made inside the modal loop of the outer one, which must carry on undisturbed until Ok.
    // The outer answer is true although the list ends up equal: it tells that Ok was pressed, not
    // that anything differs.
    bool nestedChanged = true;
    EXPECT_TRUE(Edit(servers, {
                                  [&] { nestedChanged = form_.EditServerList(other); },
                                  [&] { SendMessageW(Item(IDOK), BM_CLICK, 0, 0); },
                              }));
    EXPECT_FALSE(nestedChanged);
    EXPECT_EQ(other, (Lines{u"x"}));
    EXPECT_EQ(servers, (Lines{u"a"}));
}

// A quit request arriving in the dialog's loop counts as a cancel: the list is kept and the owner
// is enabled again. The request must still be there for the loop outside, with its exit code, or
// the program would go on running.
TEST_F(TSFormTest, AQuitRequestEndsTheDialogAndReachesTheMainLoop) {
    Lines servers{u"a"};
    EXPECT_FALSE(Edit(servers, {[] { PostQuitMessage(7); }}));
    EXPECT_EQ(servers, (Lines{u"a"}));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    MSG msg;
    // PM_REMOVE also takes the request off the queue; left there, it would end the dialog of the
    // next test in this process.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(TSFormTest, ScalesWithTheDpiAndBack) {
    // Deliberately unlike the real size: the client area must come from the design measures, 1154
    // by 620 at 192 DPI, and not from this rectangle.
    RECT suggested{0, 0, 100, 100};
    SendMessageW(dialog_, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    ExpectClientSize(dialog_, 577, 310, 192);
    ExpectBox(Item(ids::TSList), dialog_, {0, 0, 577, 249}, 192, "TSList");
    ExpectBox(Item(IDOK), dialog_, {184, 272, 89, 25}, 192, "OkBtn");
    ExpectBox(Item(IDCANCEL), dialog_, {304, 272, 89, 25}, 192, "CancelBtn");
    EXPECT_EQ(FontOf(Item(ids::TSList)).lfHeight, -22);

    // Going back must restore the 96 DPI layout and fonts exactly, so a dialog moved between two
    // displays does not drift in size.
    SendMessageW(dialog_, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    ExpectClientSize(dialog_, 577, 310, 96);
    ExpectBox(Item(IDOK), dialog_, {184, 272, 89, 25}, 96, "OkBtn");
    EXPECT_EQ(FontOf(Item(IDOK)).lfHeight, -11);
}

// ---- About -------------------------------------------------------------------------------

class AboutFormTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The form goes on using this shell after Create: a later click on the web label is
        // recorded in shell_.started.
        form_.Create(GetModuleHandleW(nullptr), owner_, shell_);
        dialog_ = form_.window();
        ASSERT_NE(dialog_, nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    // ShowModal gives no answer, so what is checked is the state it leaves: the script has run to
    // its end, the dialog is hidden and the owner takes input again. A test may call this more
    // than once on the same form.
    void Show(std::vector<Script::Step> steps) {
        Script script(std::move(steps), dialog_);
        form_.ShowModal();
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(IsWindowVisible(dialog_));
        EXPECT_TRUE(IsWindowEnabled(owner_));
    }

    // Declared before form_, so it is destroyed after it and the form never outlives the shell it
    // was given.
    NoBrowserShell shell_;
    TAboutForm form_;
    HWND dialog_ = nullptr;
};

TEST_F(AboutFormTest, IsAHiddenDialogWithoutCaptionButtonsLaidOutAsDesigned) {
    EXPECT_EQ(ClassOf(dialog_), ids::kAboutFormClass);
    EXPECT_EQ(WindowText(dialog_), u"About");
    EXPECT_FALSE(IsWindowVisible(dialog_));
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), owner_);
    DWORD style = StyleOf(dialog_);
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    // Without WS_SYSMENU the caption has no close button, so a person leaves through Ok or the
    // keyboard.
    EXPECT_FALSE(style & (WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    EXPECT_TRUE(ExStyleOf(dialog_) & WS_EX_DLGMODALFRAME);
    ExpectClientSize(dialog_, 363, 208, dpi_);

    // What is expected of one label, with box and font height in pixels at 96 DPI.
    struct Label {
        int id;
        Box box;
        int height96, weight;
        bool underline;
    } labels[] = {
        {ids::AboutLabel1, {29, 16, 305, 19}, 16, FW_BOLD, false},
        {ids::AboutLabel2, {73, 56, 217, 13}, 11, FW_NORMAL, false},
        {ids::AboutLabel3, {73, 72, 217, 13}, 11, FW_NORMAL, false},
        {ids::AboutLabel4, {69, 96, 228, 13}, 11, FW_NORMAL, true},
    };
    for (const Label& label : labels) {
        HWND control = Item(label.id);
        ASSERT_NE(control, nullptr) << label.id;
        EXPECT_EQ(StyleOf(control) & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER)) << label.id;
        ExpectBox(control, dialog_, label.box, dpi_, "label");
        LOGFONTW font = FontOf(control);
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
        EXPECT_EQ(font.lfHeight, -MulDiv(label.height96, dpi_, 96)) << label.id;
        EXPECT_EQ(font.lfWeight, label.weight) << label.id;
        // lfUnderline is a byte, not a bool, so it is compared with zero first.
        EXPECT_EQ(font.lfUnderline != 0, label.underline) << label.id;
    }
    EXPECT_EQ(WindowText(Item(ids::AboutLabel1)), u"Vellumor 1.20");
    EXPECT_NE(WindowText(Item(ids::AboutLabel2)).find(u"Tarnwick"), Text::npos);
    EXPECT_EQ(WindowText(Item(ids::AboutLabel3)), u"Tarnwick");
    EXPECT_EQ(WindowText(Item(ids::AboutLabel4)), MakerHost());
    // A static control tells its parent about clicks only if it has SS_NOTIFY; without it the
    // label would look like a link and do nothing.
    EXPECT_TRUE(StyleOf(Item(ids::AboutLabel4)) & SS_NOTIFY);

    HWND ok = Item(IDOK);
    EXPECT_EQ(WindowText(ok), u"Ok");
    // Unlike the buttons of the Timestamp Servers dialog, this one is the default, so Enter closes
    // the box.
    EXPECT_EQ(StyleOf(ok) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    ExpectBox(ok, dialog_, {113, 168, 137, 25}, dpi_, "OkBtn");
}

TEST_F(AboutFormTest, TitleIsNavyAndTheWebLabelBlueWithTheHandCursor) {
    // A memory DC is enough: the dialog is asked directly which colours it would use, and nothing
    // is drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        int id;
        COLORREF colour;
    } cases[] = {
        {ids::AboutLabel1, RGB(0, 0, 128)},
        {ids::AboutLabel2, GetSysColor(COLOR_WINDOWTEXT)},
        {ids::AboutLabel3, GetSysColor(COLOR_WINDOWTEXT)},
        {ids::AboutLabel4, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // A colour that no label is expected to have, so a handler that leaves the text colour
        // alone fails instead of passing on a value from the case before.
        SetTextColor(dc, RGB(1, 2, 3));
        LRESULT brush = SendMessageW(dialog_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(Item(c.id)));
        // The answer is the brush for the label's background; zero would mean that the dialog gave
        // none.
        EXPECT_NE(brush, 0) << c.id;
        EXPECT_EQ(GetTextColor(dc), c.colour) << c.id;
    }
    DeleteDC(dc);

    // Start from the arrow, so that a hand found afterwards was set by this message. WM_SETCURSOR
    // names the control under the pointer in wParam, and a true answer stops further handling from
    // changing the cursor back.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_TRUE(SendMessageW(dialog_, WM_SETCURSOR, reinterpret_cast<WPARAM>(Item(ids::AboutLabel4)),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    // The system cursors are shared, so loading one again gives the same handle and the two can be
    // compared.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(AboutFormTest, EnterAndEscapeBothCloseIt) {
    // The second pass also shows that the form can be opened again after it was closed.
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        Show({
            [&] {
                EXPECT_TRUE(IsWindowVisible(dialog_));
                EXPECT_FALSE(IsWindowEnabled(owner_));
                EXPECT_EQ(GetFocus(), Item(IDOK));
                PostKey(key);
            },
        });
    }
    EXPECT_TRUE(shell_.started.empty());
}

TEST_F(AboutFormTest, ClickingTheWebLabelOpensTheHomePageAndKeepsTheBoxOpen) {
    Show({
        [&] {
            HWND label = Item(ids::AboutLabel4);
            // A click takes both a press and a release. They are posted, so the label handles them
            // after this step returns and the next step sees the outcome.
            PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        },
        [&] {
            EXPECT_TRUE(IsWindowVisible(dialog_));
            // Exactly one start, with the address as the target and empty parameters. The dialog
            // is still visible although the shell reports no success.
            EXPECT_EQ(shell_.started, (Started{{MakerHomePage(), u""}}));
            SendMessageW(Item(IDOK), BM_CLICK, 0, 0);
        },
    });
}

TEST_F(AboutFormTest, ScalesWithTheDpi) {
    RECT suggested{0, 0, 100, 100};
    SendMessageW(dialog_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    // Both halves round up: 363 becomes 545 (from 544.5), while 208 becomes an even 312.
    ExpectClientSize(dialog_, 363, 208, 144);
    ExpectBox(Item(ids::AboutLabel1), dialog_, {29, 16, 305, 19}, 144, "Label1");
    ExpectBox(Item(IDOK), dialog_, {113, 168, 137, 25}, 144, "OkBtn");
    EXPECT_EQ(FontOf(Item(ids::AboutLabel1)).lfHeight, -24);
    // The fonts are made anew for the new DPI, and the underline has to survive that along with
    // the size.
    EXPECT_TRUE(FontOf(Item(ids::AboutLabel4)).lfUnderline);
}

// Needs no window: the function is called directly with the shell, which records what it was asked
// to start.
TEST(OpenFaqPageTest, AsksTheShellForTheFaqPageWithoutParameters) {
    NoBrowserShell shell;
    OpenFaqPage(shell);
    EXPECT_EQ(shell.started, (Started{{MakerFaqPage(), u""}}));
}

}  // namespace
}  // namespace vellumor
