// The real main window, made in this process with every service of the program: each
// control's class, caption, place and size at 96 DPI against the designed table, the tab
// order, the font, the menu, the resizing and DPI rules, and the values it holds.

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "dispatch_until.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "test_files.h"
#include "ui/control_ids.h"
#include "ui/main_form_controls.h"
#include "window_text.h"

namespace vellumor {
namespace {

using win32::FromWide;

// Picks the checks that EveryControlMatchesTheTable runs on a row. Several kinds share one window
// class: Edit and Password are both "Edit" and differ by ES_PASSWORD, while Button, Check, Group
// and Radio are all "Button" and differ in the type bits of their style.
enum class Kind { Label, Edit, Password, Button, Check, Combo, List, Group, Radio };

// One row of the table. The place is relative to the main window's client area, as ClientRectOf
// gives it for a direct child. The order of the rows counts too: TabOrderAndTabStops compares it
// with the z-order, so a new control must go in at its tab position.
struct Expected {
    int id;
    Kind kind;
    const wchar_t* caption;
    int left, top, width, height;
};

// The designed table, at 96 DPI. Radio items are checked apart (they sit inside their group).
const Expected kTable[] = {
    {ids::Label1, Kind::Label, L"SignTool Location", 16, 8, 83, 13},
    {ids::SignToolLocation, Kind::Edit, L"", 16, 24, 480, 21},
    {ids::SignToolBtn, Kind::Button, L"Browse", 511, 24, 75, 21},
    {ids::Label2, Kind::Label, L"PFX file (optional)", 16, 56, 84, 13},
    {ids::PFXLocation, Kind::Edit, L"", 16, 72, 376, 21},
    {ids::PWLabel, Kind::Label, L"Password (optional)", 399, 56, 95, 13},
    {ids::PFXPassword, Kind::Password, L"", 399, 72, 97, 21},
    {ids::PFXBtn, Kind::Button, L"Browse", 511, 72, 75, 21},
    {ids::Label3, Kind::Label, L"Timestamp Service URL (optional)", 16, 104, 160, 13},
    {ids::TimeStampLocation, Kind::Combo, L"", 16, 120, 480, 21},
    {ids::TSBtn, Kind::Button, L"Edit List", 511, 120, 75, 21},
    {ids::RFC3161, Kind::Check, L"RFC 3161 server", 143, 147, 109, 17},
    {ids::TSSHA256, Kind::Check, L"SHA256 timestamp", 271, 147, 121, 17},
    {ids::Label4, Kind::Label, L"Program Title (optional)", 16, 176, 112, 13},
    {ids::ProgramTitle, Kind::Edit, L"", 16, 192, 480, 21},
    {ids::Label5, Kind::Label, L"Program Web URL (optional)", 16, 223, 136, 13},
    {ids::ProgramURL, Kind::Edit, L"", 16, 242, 480, 21},
    {ids::Label6, Kind::Label, L"Program Files To Sign", 16, 271, 102, 13},
    {ids::FileList, Kind::List, L"", 16, 290, 480, 109},
    {ids::AddFileBtn, Kind::Button, L"Add", 511, 304, 75, 33},
    {ids::FileRemoveBtn, Kind::Button, L"Remove", 511, 352, 75, 33},
    {ids::SigPlace, Kind::Group, L"Signature Placement", 16, 414, 153, 41},
    {ids::SigPlacePrimary, Kind::Radio, L"Primary", 0, 0, 0, 0},
    {ids::SigPlaceAppended, Kind::Radio, L"Appended", 0, 0, 0, 0},
    {ids::SigHash, Kind::Group, L"Signature Hash", 175, 414, 163, 41},
    {ids::SigHashSha1, Kind::Radio, L"SHA1", 0, 0, 0, 0},
    {ids::SigHashSha256, Kind::Radio, L"SHA256", 0, 0, 0, 0},
    {ids::ResultMsg, Kind::Group, L"Result Message", 344, 414, 152, 41},
    {ids::ResultMsgNormal, Kind::Radio, L"Normal", 0, 0, 0, 0},
    {ids::ResultMsgVerbose, Kind::Radio, L"Verbose", 0, 0, 0, 0},
    {ids::ClipPassword, Kind::Check, L"Copy password to clipboard", 16, 480, 164, 17},
    {ids::SignBtn, Kind::Button, L"Sign Files", 232, 472, 262, 33},
};

using test_windows::ClassOf;
using test_windows::TextOf;

// GetWindowRect answers in screen coordinates; passing the RECT as two points maps both corners
// into the parent's client area in one call. The radio buttons and their group boxes have the same
// parent, so their rectangles can be compared with each other directly.
RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The client rectangle starts at 0,0, so its right and bottom are the width and the height.
SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

// Read afresh at each call and not kept, since a control can change its own style: the file list
// turns WS_HSCROLL on and off with its contents.
LONG_PTR Style(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

// One Application and its window serve the whole suite. SetUp puts back the size and nothing else,
// so a test that changes field values, the modified state or the DPI has to undo that itself, or
// the tests after it start from the wrong state.
class MainFormLayoutTest : public ::testing::Test {
  protected:
    // The order matters: the first caption is read between Create and the message pump, because
    // handling the pending start-up message replaces it. ASSERT_TRUE returns from here at once
    // when Create fails, so a window that was not made is never shown.
    static void SetUpTestSuite() {
        app = new Application(GetModuleHandleW(nullptr), Text());
        ASSERT_TRUE(app->Create());
        captionAsCreated = TextOf(app->mainForm().window());
        app->mainForm().Show(SW_SHOWNORMAL);
        app->mainForm().ProcessPendingMessages();
        captionAfterStartup = TextOf(app->mainForm().window());
    }
    // The suite owns the Application through a plain pointer, so this is where it is destroyed,
    // window and services with it. The pointer is cleared so that nothing can reach the deleted
    // object.
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    // A fatal failure here makes GoogleTest skip the test's body, which is why the tests use app
    // and main without checking them. The size is restored before each test because a test that
    // stops at an ASSERT may leave the window enlarged.
    void SetUp() override {
        ASSERT_NE(app, nullptr);
        main = app->mainForm().window();
        ASSERT_NE(main, nullptr);
        RestoreDesignedSize();
    }

    // GetDlgItem searches direct children and no deeper. The radio items are found this way
    // because they are children of the main window, not of the group box drawn around them. An
    // unknown id gives null.
    HWND Control(int id) { return GetDlgItem(main, id); }

    // Takes the wanted client size and works out the outer size from the window's styles, its menu
    // bar (the TRUE) and its current DPI, since SetWindowPos deals in outer sizes. The window's
    // place, z-order and activation are left alone.
    void ResizeClient(int width, int height) {
        RECT outer{0, 0, width, height};
        AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(Style(main)), TRUE,
                                 static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)),
                                 GetDpiForWindow(main));
        SetWindowPos(main, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Wine's frames may differ from what it computes; nudge until the client fits.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each round measures what the last one achieved and stops as soon as the client area
            // is exact. After three rounds the size is left as it is, so a test that depends on it
            // asserts it, as ResizingFollowsTheAnchors does.
            SIZE client = ClientSize(main);
            if (client.cx == width && client.cy == height) break;
            RECT now{};
            GetWindowRect(main, &now);
            // Adds what is still missing to the present outer size: with 603 wanted, a client
            // width of 599 and an outer width of 615, the next try is 615 + 603 - 599 = 619. A
            // client area that is too large shrinks in the same way.
            SetWindowPos(main, nullptr, 0, 0, now.right - now.left + width - client.cx,
                         now.bottom - now.top + height - client.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void RestoreDesignedSize() { ResizeClient(603, 524); }

    // Static because SetUpTestSuite runs before any fixture object exists, and GoogleTest makes a
    // new object for each test.
    static Application* app;
    // Both captions are kept from start-up, since the window no longer shows the first one by the
    // time a test body runs.
    static std::wstring captionAsCreated;
    static std::wstring captionAfterStartup;
    // Filled again by SetUp for each test; the window belongs to the Application, so the fixture
    // does not destroy it.
    HWND main = nullptr;
};

Application* MainFormLayoutTest::app = nullptr;
std::wstring MainFormLayoutTest::captionAsCreated;
std::wstring MainFormLayoutTest::captionAfterStartup;

TEST_F(MainFormLayoutTest, WindowClassCaptionClientAreaAndStyles) {
    EXPECT_EQ(ClassOf(main), L"TMainForm");
    SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, 603);
    EXPECT_EQ(client.cy, 524);
    EXPECT_TRUE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_COMPOSITED);
    // The shell sends WM_DROPFILES to windows with this style. The drop tests below send the
    // message themselves and would pass without it, so this line is what covers real drops.
    EXPECT_TRUE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(Style(main) & WS_THICKFRAME);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(MainFormLayoutTest, StartupShowsTheUntitledCaption) {
    // The designed caption until the start-up message runs; with no argument it then names
    // the untitled project.
    EXPECT_EQ(captionAsCreated, L"Vellumor 1.20");
    EXPECT_EQ(captionAfterStartup, L"Vellumor 1.20 - Untitled");
    // The base caption stays free of the project's name and of the modified mark: those are added
    // in the window's title and not stored back.
    EXPECT_EQ(app->documentState().BaseCaption(), u"Vellumor 1.20");
    EXPECT_EQ(app->documentState().ProjectFile(), u"");
}

TEST_F(MainFormLayoutTest, EveryControlMatchesTheTable) {
    // A missing control ends the test at ASSERT_NE, since its handle is needed for the rest of the
    // row; other mismatches are collected and the loop goes on. SCOPED_TRACE puts the row's id
    // into each failure, which would otherwise not tell the rows apart.
    for (const Expected& row : kTable) {
        SCOPED_TRACE(row.id);
        HWND control = Control(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsWindowVisible(control));
        LONG_PTR style = Style(control);
        switch (row.kind) {
            case Kind::Label:
                EXPECT_EQ(ClassOf(control), L"Static");
                break;
            case Kind::Edit:
            case Kind::Password:
                EXPECT_EQ(ClassOf(control), L"Edit");
                // Compares two truths, so it works both ways: a Password row must have the style
                // and an ordinary Edit row must not.
                EXPECT_EQ((style & ES_PASSWORD) != 0, row.kind == Kind::Password);
                EXPECT_FALSE(style & ES_MULTILINE);
                break;
            case Kind::Button:
                EXPECT_EQ(ClassOf(control), L"Button");
                // Button types are numbers held in the low bits, not separate flags, so the bits
                // are masked out and compared as a whole; testing a single bit could accept
                // another type.
                EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
                break;
            case Kind::Check:
                EXPECT_EQ(ClassOf(control), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
                break;
            case Kind::Combo:
                EXPECT_EQ(ClassOf(control), L"ComboBox");
                // The combo box types are the values 1 to 3 in the two low bits. CBS_DROPDOWN is 2
                // and CBS_DROPDOWNLIST is 3, which contains that bit, so the comparison must cover
                // both bits to prove that the field can be typed in.
                EXPECT_EQ(style & 3, CBS_DROPDOWN);
                break;
            case Kind::List:
                EXPECT_EQ(ClassOf(control), L"ListBox");
                EXPECT_FALSE(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
                EXPECT_TRUE(style & LBS_NOINTEGRALHEIGHT);  // exactly as high as designed
                break;
            case Kind::Group:
                EXPECT_EQ(ClassOf(control), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
                break;
            case Kind::Radio:
                EXPECT_EQ(ClassOf(control), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
                // A child of the window, so that its click reaches the window.
                EXPECT_EQ(GetParent(control), main);
                break;
        }
        // For an edit field or the combo box the text is its content, so an empty caption in the
        // table demands an empty field. Tests that fill the fields therefore clear them again.
        EXPECT_EQ(TextOf(control), row.caption);
        if (row.kind == Kind::Radio) continue;
        RECT rect = ClientRectOf(control);
        EXPECT_EQ(rect.left, row.left);
        EXPECT_EQ(rect.top, row.top);
        if (row.kind == Kind::Label) {
            // A label is as wide as its text, never narrower than designed: the font's
            // metrics under Wine differ a little from Windows'.
            EXPECT_GE(rect.right - rect.left, row.width);
            // The allowance is an eighth of the designed width in whole pixels: for "SignTool
            // Location", 83 / 8 is 10, so 83 to 93 passes. The height may exceed the design by two
            // pixels, so 13 to 15.
            EXPECT_LE(rect.right - rect.left, row.width + row.width / 8);
            EXPECT_GE(rect.bottom - rect.top, row.height);
            EXPECT_LE(rect.bottom - rect.top, row.height + 2);
        } else {
            EXPECT_EQ(rect.right - rect.left, row.width);
            EXPECT_EQ(rect.bottom - rect.top, row.height);
        }
    }
}

TEST_F(MainFormLayoutTest, RadioItemsSitSideBySideInsideTheirGroup) {
    // Each row holds the group box first, then its left item, then its right one; the loop relies
    // on that order.
    const int groups[][3] = {{ids::SigPlace, ids::SigPlacePrimary, ids::SigPlaceAppended},
                             {ids::SigHash, ids::SigHashSha1, ids::SigHashSha256},
                             {ids::ResultMsg, ids::ResultMsgNormal, ids::ResultMsgVerbose}};
    for (const auto& group : groups) {
        RECT box = ClientRectOf(Control(group[0]));
        RECT first = ClientRectOf(Control(group[1]));
        RECT second = ClientRectOf(Control(group[2]));
        for (const RECT& item : {first, second}) {
            EXPECT_GT(item.left, box.left);
            EXPECT_LT(item.right, box.right);
            EXPECT_GE(item.top, box.top + 13);  // below the group's title
            EXPECT_LT(item.bottom, box.bottom);
        }
        EXPECT_EQ(first.top, second.top);
        EXPECT_LE(first.right, second.left);
        // The left item must start in the left half of the box and the right one at the middle or
        // up to 8 pixels before it. For Signature Placement the box runs from 16 to 169, so the
        // middle is 92 and the second item must start at 84 or later.
        int middle = (box.left + box.right) / 2;
        EXPECT_LT(first.left, middle);
        EXPECT_GE(second.left, middle - 8);
    }
}

TEST_F(MainFormLayoutTest, TabOrderAndTabStops) {
    // Creation order is tab order: the children in z-order are the table's rows.
    std::vector<int> order;
    // GW_CHILD gives the child at the top of the z-order and GW_HWNDNEXT the one below it, so the
    // walk yields the ids in the order in which the dialog functions go through the controls.
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetParent(child) == main) order.push_back(GetDlgCtrlID(child));
    }
    std::vector<int> expected;
    for (const Expected& row : kTable) expected.push_back(row.id);
    EXPECT_EQ(order, expected);

    // Tab walks the controls that take the focus, in the table's order.
    std::vector<int> tabbing;
    // A null start asks for the first tab stop. The search wraps round after the last one, so the
    // walk ends when it meets the first again; a null result ends it as well, and then the list
    // comes out short or empty.
    HWND first = GetNextDlgTabItem(main, nullptr, FALSE);
    for (HWND item = first; item;) {
        tabbing.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(main, item, FALSE);
        if (item == first) break;
    }
    // Labels and group boxes are no stops, and each pair of radio items gives one, its first item.
    // This is the state with the default choices, Primary, SHA1 and Normal.
    EXPECT_EQ(tabbing,
              (std::vector<int>{ids::SignToolLocation, ids::SignToolBtn, ids::PFXLocation, ids::PFXPassword,
                                ids::PFXBtn, ids::TimeStampLocation, ids::TSBtn, ids::RFC3161, ids::TSSHA256,
                                ids::ProgramTitle, ids::ProgramURL, ids::FileList, ids::AddFileBtn,
                                ids::FileRemoveBtn, ids::SigPlacePrimary, ids::SigHashSha1,
                                ids::ResultMsgNormal, ids::ClipPassword, ids::SignBtn}));
}

// Each control is asked for its font, because a control that was never sent WM_SETFONT answers
// null and draws with the system font.
TEST_F(MainFormLayoutTest, FontPasswordCharacterAndListItems) {
    for (const Expected& row : kTable) {
        auto font = reinterpret_cast<HFONT>(SendMessageW(Control(row.id), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr) << row.id;
        LOGFONTW logFont{};
        ASSERT_TRUE(GetObjectW(font, sizeof(logFont), &logFont));
        // A negative height asks for the height of the characters without the internal leading. It
        // fits 8 points at 96 DPI: 8 * 96 / 72 is 10.67, rounded to 11.
        EXPECT_EQ(logFont.lfHeight, -11) << row.id;
        EXPECT_EQ(std::wstring(logFont.lfFaceName), L"Tahoma") << row.id;
    }
    EXPECT_EQ(SendMessageW(Control(ids::PFXPassword), EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_EQ(SendMessageW(Control(ids::FileList), LB_GETITEMHEIGHT, 0, 0), 13);
}

TEST_F(MainFormLayoutTest, MenuItemsWithOneAcceleratorEachAndNoShortcuts) {
    HMENU bar = GetMenu(main);
    ASSERT_NE(bar, nullptr);
    // Looks items up by position, since the entries of the menu bar open submenus and a separator
    // has no text, so neither can be told by a command id.
    auto itemText = [](HMENU menu, int position) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
        return std::wstring(text);
    };
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(itemText(bar, 0), L"&File");
    EXPECT_EQ(itemText(bar, 1), L"&Options");
    EXPECT_EQ(itemText(bar, 2), L"&Help");
    HMENU file = GetSubMenu(bar, 0);
    HMENU options = GetSubMenu(bar, 1);
    HMENU help = GetSubMenu(bar, 2);
    const std::pair<int, std::wstring> fileItems[] = {{ids::New1, L"&New"},
                                                      {ids::Open1, L"&Open..."},
                                                      {ids::Save1, L"&Save"},
                                                      {ids::Saveas1, L"Save &as..."},
                                                      {ids::Exit1, L"&Exit"}};
    ASSERT_EQ(GetMenuItemCount(file), 5);
    // The whole text is compared, with its ampersand and anything after it. A shortcut shown
    // behind a tab or a moved access key would therefore fail here.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<int>(GetMenuItemID(file, i)), fileItems[i].first);
        EXPECT_EQ(itemText(file, i), fileItems[i].second);
    }
    // The access keys must differ within one menu, or a key would no longer choose its item at
    // once. They are C, S, F, H, A and T here: "C&heck" uses H because Certificate has the C.
    const std::pair<int, std::wstring> optionItems[] = {
        {ids::Certificate1, L"&Certificate..."},
        {ids::OneRun1, L"&Sign All Files in One Run"},
        {ids::SkipSigned1, L"Skip &Files Already Signed"},
        {0, L""},  // a separator
        {ids::CheckSignatures1, L"C&heck Signatures..."},
        {ids::CheckAfterSigning1, L"Check Signatures &After Signing"},
        {ids::TimestampFallback1, L"&Try Other Timestamp Services"}};
    // The count includes the separator, which takes position 3 and answers with id 0 and an empty
    // text. The loop's bound repeats the count, so a new item changes the array, this number and
    // the bound together.
    ASSERT_EQ(GetMenuItemCount(options), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(static_cast<int>(GetMenuItemID(options, i)), optionItems[i].first);
        EXPECT_EQ(itemText(options, i), optionItems[i].second);
    }
    EXPECT_TRUE(GetMenuState(options, 3, MF_BYPOSITION) & MF_SEPARATOR);
    ASSERT_EQ(GetMenuItemCount(help), 2);
    EXPECT_EQ(static_cast<int>(GetMenuItemID(help, 0)), ids::WebsiteFAQ1);
    EXPECT_EQ(itemText(help, 0), L"&Web site FAQ...");
    EXPECT_EQ(static_cast<int>(GetMenuItemID(help, 1)), ids::About1);
    EXPECT_EQ(itemText(help, 1), L"&About...");
}

TEST_F(MainFormLayoutTest, MinimumSizeIsTheDesignedClientArea) {
    // The message is sent directly, with a zeroed structure, so the minimum read back is what the
    // window itself wrote. It is an outer size, hence the frame and menu added to 603 by 524
    // before comparing.
    MINMAXINFO info{};
    SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT outer{0, 0, 603, 524};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(Style(main)), TRUE,
                             static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)), 96);
    EXPECT_EQ(info.ptMinTrackSize.x, outer.right - outer.left);
    EXPECT_EQ(info.ptMinTrackSize.y, outer.bottom - outer.top);
}

TEST_F(MainFormLayoutTest, ResizingFollowsTheAnchors) {
    ResizeClient(703, 574);  // 100 wider, 50 higher
    // Fatal, because the places expected below hold for exactly this client size; with another one
    // each row would fail and hide the reason.
    ASSERT_EQ(ClientSize(main).cx, 703);
    ASSERT_EQ(ClientSize(main).cy, 574);
    struct Moved {
        int id;
        int left, top, width, height;
    };
    // Each row is the table's row with 100 added across or 50 added down, as its anchors say.
    // SignToolLocation stretches from 480 to 580, SignToolBtn moves from 511 to 611, SigPlace
    // moves down from 414 to 464, and FileList grows from 109 to 159 in height. PFXPassword keeps
    // its width and moves, so that PFXLocation beside it can take the extra room.
    const Moved moved[] = {
        {ids::SignToolLocation, 16, 24, 580, 21},  // left, top, right: stretches
        {ids::SignToolBtn, 611, 24, 75, 21},       // top, right: moves
        {ids::PFXLocation, 16, 72, 476, 21},
        {ids::PFXPassword, 499, 72, 97, 21},
        {ids::TimeStampLocation, 16, 120, 580, 21},
        {ids::RFC3161, 143, 147, 109, 17},   // left, top: stays
        {ids::FileList, 16, 290, 580, 159},  // all four: grows both ways
        {ids::AddFileBtn, 611, 304, 75, 33},
        {ids::SigPlace, 16, 464, 153, 41},  // left, bottom: moves down
        {ids::ResultMsg, 344, 464, 152, 41},
        {ids::ClipPassword, 16, 530, 164, 17},
        {ids::SignBtn, 232, 522, 262, 33},
    };
    for (const Moved& m : moved) {
        RECT rect = ClientRectOf(Control(m.id));
        EXPECT_EQ(rect.left, m.left) << m.id;
        EXPECT_EQ(rect.top, m.top) << m.id;
        EXPECT_EQ(rect.right - rect.left, m.width) << m.id;
        EXPECT_EQ(rect.bottom - rect.top, m.height) << m.id;
    }
    // The radio items move with their group.
    EXPECT_GT(ClientRectOf(Control(ids::SigHashSha256)).top, 464);
}

TEST_F(MainFormLayoutTest, ADpiChangeScalesFontLayoutAndMinimumSize) {
    // The designed client area times 1.5, since 144 / 96 is 1.5: 603 becomes 904.5, rounded up to
    // 905, and 524 becomes 786.
    RECT suggested{0, 0, 905, 786};
    AdjustWindowRectExForDpi(&suggested, static_cast<DWORD>(Style(main)), TRUE,
                             static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)), 144);
    // Plays the system's part: both words of wParam carry the new DPI and lParam the suggested
    // outer rectangle. Sending the message does not change what GetDpiForWindow reports, so the
    // sizes in this test are computed with the DPI given explicitly and ResizeClient is not used
    // until the window is back at 96.
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    SIZE client = ClientSize(main);

    auto font = reinterpret_cast<HFONT>(SendMessageW(Control(ids::ProgramTitle), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    GetObjectW(font, sizeof(logFont), &logFont);
    // The same 8 points at 144 DPI: 8 * 144 / 72 is 16. Scaling the rounded 11 would give 16.5
    // instead, so the height has to come from the point size.
    EXPECT_EQ(logFont.lfHeight, -16);
    // The item height of 13 times 1.5 is 19.5, rounded up to 20.
    EXPECT_EQ(SendMessageW(Control(ids::FileList), LB_GETITEMHEIGHT, 0, 0), 20);

    // Left-anchored controls: 96-DPI places times 1.5.
    RECT check = ClientRectOf(Control(ids::RFC3161));
    // Halves round up: 143 gives 214.5 and so 215, 147 gives 221, the width of 109 gives 164 and
    // the height of 17 gives 26.
    EXPECT_EQ(check.left, 215);
    EXPECT_EQ(check.top, 221);
    EXPECT_EQ(check.right - check.left, 164);
    EXPECT_EQ(check.bottom - check.top, 26);
    RECT edit = ClientRectOf(Control(ids::SignToolLocation));
    EXPECT_EQ(edit.left, 24);
    EXPECT_EQ(edit.top, 36);
    EXPECT_EQ(edit.bottom - edit.top, 32);
    // Right-anchored: the gap to the right edge scales too.
    RECT button = ClientRectOf(Control(ids::SignToolBtn));
    EXPECT_EQ(button.right - button.left, 113);
    // The button's right edge is designed at 511 + 75 = 586, which leaves a gap of 17; 17 * 3 / 2
    // is 25 in whole numbers. The tolerance of 2 takes up the rounding of the place, the width and
    // the client area, each rounded on its own.
    EXPECT_NEAR(client.cx - button.right, (603 - 586) * 3 / 2, 2);
    EXPECT_NEAR(client.cx - edit.right, (603 - 496) * 3 / 2, 2);
    // Bottom-anchored.
    RECT sign = ClientRectOf(Control(ids::SignBtn));
    // The designed bottom is 472 + 33 = 505, so the gap of 19 becomes 28, give or take 2.
    EXPECT_NEAR(client.cy - sign.bottom, (524 - 505) * 3 / 2, 2);
    RECT combo = ClientRectOf(Control(ids::TimeStampLocation));
    // Checked apart because a drop-down combo box takes its closed height from its item height,
    // not from the height it is given; 21 scales to 31.5 and so 32.
    EXPECT_EQ(combo.bottom - combo.top, 32);

    MINMAXINFO info{};
    SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT minimum{0, 0, 905, 786};
    AdjustWindowRectExForDpi(&minimum, static_cast<DWORD>(Style(main)), TRUE,
                             static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)), 144);
    EXPECT_EQ(info.ptMinTrackSize.x, minimum.right - minimum.left);
    EXPECT_EQ(info.ptMinTrackSize.y, minimum.bottom - minimum.top);

    // And back: the table again, exactly.
    RECT back{0, 0, 603, 524};
    AdjustWindowRectExForDpi(&back, static_cast<DWORD>(Style(main)), TRUE,
                             static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)), 96);
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
    // The suggested rectangle may miss the exact client size where the frames differ from the
    // computed ones, so the size is corrected before the exact comparisons below.
    RestoreDesignedSize();
    font = reinterpret_cast<HFONT>(SendMessageW(Control(ids::ProgramTitle), WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof(logFont), &logFont);
    EXPECT_EQ(logFont.lfHeight, -11);
    RECT again = ClientRectOf(Control(ids::SignBtn));
    // No tolerance here: the trip through 144 DPI may leave no rounding behind. The height of 33,
    // for one, was rounded from 49.5 on the way, and scaling that back would not reliably give the
    // table's number.
    EXPECT_EQ(again.left, 232);
    EXPECT_EQ(again.top, 472);
    EXPECT_EQ(again.right - again.left, 262);
    EXPECT_EQ(again.bottom - again.top, 33);
}

TEST_F(MainFormLayoutTest, ValuesWrittenAreReadBack) {
    // The values are chosen to show any tidying on the way through the controls: spaces at the
    // ends, percent signs, letters outside ASCII and the same file listed twice. All of it must
    // come back unchanged.
    ProjectValues values;
    values.signToolLocation = u" C:\\Kits\\signtool.exe ";
    values.pfxLocation = u"C:\\certs\\me.pfx";
    values.pfxPassword = u"p%PATH%\u00e9";
    values.timeStampLocation = u"http://ts.example/?a=b";
    values.rfc3161 = true;
    values.timeStampSha256 = false;
    values.clipPassword = true;
    values.programTitle = u"Tool \u2013 setup";
    values.programUrl = u"https://example.com/";
    values.files = {u"C:\\a.exe", u"C:\\a.exe", u" D:\\b c\\setup.msi"};
    values.sigPlace = SignaturePlacement::Appended;
    values.sigHash = SignatureHash::Sha256;
    values.resultMsg = ResultMessage::Verbose;
    // No control of the table shows the certificate, so this checks that the form keeps it between
    // writing and reading, the leading space included.
    values.certificate = CloudSigning(u"C:\\Cloud\\signer.dll", u" C:\\Cloud\\job.json");
    values.oneRun = true;
    values.checkSignatures = true;
    values.timestampFallback = true;
    values.skipSigned = true;
    TMainForm& form = app->mainForm();
    form.WriteValues(values);
    EXPECT_EQ(form.ReadValues(), values);
    // The options are the check marks of their menu items.
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::OneRun1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::CheckAfterSigning1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::TimestampFallback1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::SkipSigned1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Only one item of each group is chosen.
    EXPECT_EQ(SendMessageW(Control(ids::SigPlacePrimary), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Writing default values must also clear what was set before: the check marks go, the file
    // list empties and Primary is chosen again.
    form.WriteValues(ProjectValues{});
    EXPECT_EQ(form.ReadValues(), ProjectValues{});
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::OneRun1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::CheckAfterSigning1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::TimestampFallback1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(GetMenu(main), ids::SkipSigned1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(SendMessageW(Control(ids::SigPlacePrimary), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(MainFormLayoutTest, ServerListReplacedKeepsTheFieldText) {
    TMainForm& form = app->mainForm();
    // The fresh prefix holds no settings: the built-in list of four.
    EXPECT_EQ(form.ReadServers().size(), 4u);
    // The field's text and the drop-down's entries are separate things; refilling the list must
    // not lose what the user has typed, even when the text is not among the new entries.
    SetWindowTextW(Control(ids::TimeStampLocation), L"http://typed.example/");
    // An empty entry and one with spaces round it are kept as given, in the same order.
    form.WriteServers({u"http://one.example/", u"", u" http://three.example/ "});
    EXPECT_EQ(form.ReadServers(),
              (std::vector<Text>{u"http://one.example/", u"", u" http://three.example/ "}));
    EXPECT_EQ(TextOf(Control(ids::TimeStampLocation)), L"http://typed.example/");
    form.WriteServers({});
    EXPECT_TRUE(form.ReadServers().empty());
    EXPECT_EQ(TextOf(Control(ids::TimeStampLocation)), L"http://typed.example/");
    SetWindowTextW(Control(ids::TimeStampLocation), L"");
}

TEST_F(MainFormLayoutTest, ScrollExtentIsTheWidestEntryPlusFive) {
    TMainForm& form = app->mainForm();
    HWND list = Control(ids::FileList);
    ProjectValues values;
    form.WriteValues(values);
    // With no entries the widest text counts as 0, which leaves just the 5 pixels.
    EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 5);

    // The wide entry stands in the middle, so taking the width of the first or the last entry
    // would be noticed.
    std::wstring wide(300, L'W');
    values.files = {u"C:\\short.exe", FromWide(wide), u"C:\\x.exe"};
    form.WriteValues(values);
    HDC dc = GetDC(list);
    // The text is measured with the list's own font; a fresh device context has the system font
    // selected and would give another width. The previous font is selected back before the context
    // is released.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(list, dc);
    EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), extent.cx + 5);
    // Wider than the list: the horizontal scroll bar shows (the list sets WS_HSCROLL when
    // it shows the bar and clears it when it hides it).
    EXPECT_TRUE(Style(list) & WS_HSCROLL);
    // Replacing the wide entry by a short one has to bring the extent down again, not just let it
    // grow.
    values.files = {u"C:\\short.exe"};
    form.WriteValues(values);
    EXPECT_FALSE(Style(list) & WS_HSCROLL);
    form.WriteValues(ProjectValues{});
}

TEST_F(MainFormLayoutTest, ChangesMarkTheProjectModified) {
    TMainForm& form = app->mainForm();
    DocumentState& state = app->documentState();
    // Sends the notification as the control would. It is needed for the combo box and the list,
    // which report such changes when the user makes them and not when a program sets the text or
    // the selection.
    auto command = [&](int id, int code) {
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(id)));
    };
    // WM_SETTEXT makes a single-line edit control send EN_CHANGE to its parent, just as typing
    // does.
    auto type = [&](int id) { SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed")); };
    auto click = [&](int id) { SendMessageW(Control(id), BM_CLICK, 0, 0); };
    // One action of the user and whether it must mark the project as modified; the text names the
    // action in a failure.
    struct Change {
        const char* what;
        std::function<void()> act;
        bool marks;
    };
    // The last three rows change nothing that belongs to the project. Primary is the default
    // choice, so clicking it leaves the values as they were and the caption must stay without its
    // star.
    const Change changes[] = {
        {"typing the SignTool location", [&] { type(ids::SignToolLocation); }, true},
        {"typing the PFX file", [&] { type(ids::PFXLocation); }, true},
        {"typing the password", [&] { type(ids::PFXPassword); }, true},
        {"typing the program title", [&] { type(ids::ProgramTitle); }, true},
        {"typing the program URL", [&] { type(ids::ProgramURL); }, true},
        {"typing into the timestamp field", [&] { command(ids::TimeStampLocation, CBN_EDITCHANGE); }, true},
        {"picking a timestamp server", [&] { command(ids::TimeStampLocation, CBN_SELCHANGE); }, true},
        {"clicking RFC 3161", [&] { click(ids::RFC3161); }, true},
        {"clicking SHA256 timestamp", [&] { click(ids::TSSHA256); }, true},
        {"clicking copy password", [&] { click(ids::ClipPassword); }, true},
        {"choosing Appended", [&] { click(ids::SigPlaceAppended); }, true},
        {"choosing SHA256", [&] { click(ids::SigHashSha256); }, true},
        {"choosing Verbose", [&] { click(ids::ResultMsgVerbose); }, true},
        {"clicking the item already chosen", [&] { click(ids::SigPlacePrimary); }, false},
        {"selecting a file in the list", [&] { command(ids::FileList, LBN_SELCHANGE); }, false},
        {"opening the drop-down", [&] { command(ids::TimeStampLocation, CBN_DROPDOWN); }, false},
    };
    for (const Change& change : changes) {
        // Each action starts from the default values, or an item chosen by one row would already
        // be chosen for the next. Settle follows the writing, so that the project counts as
        // unmodified whatever the writing reported.
        form.WriteValues(ProjectValues{});
        state.Settle(Text());
        ASSERT_EQ(TextOf(main), L"Vellumor 1.20 - Untitled") << change.what;
        change.act();
        EXPECT_EQ(state.Modified(), change.marks) << change.what;
        EXPECT_EQ(TextOf(main), change.marks ? L"Vellumor 1.20 - Untitled *" : L"Vellumor 1.20 - Untitled")
            << change.what;
    }
    form.WriteValues(ProjectValues{});
    state.Settle(Text());
}

TEST_F(MainFormLayoutTest, ExitAsksTheCloseRequestFirst) {
    // Modified: the close request writes the settings and asks; a helper answers Cancel,
    // and the window stays.
    DocumentState& state = app->documentState();
    state.SetModified();
    // The command sent below does not return while the question is open, so the answer has to come
    // from another thread. It looks for the box every 10 ms, 2000 times, so for about 20 seconds,
    // and then gives up.
    std::thread answer([] {
        for (int attempt = 0; attempt < 2000; ++attempt) {
            HWND box = FindWindowW(L"#32770", L"Confirm");
            if (box && IsWindowVisible(box)) {
                // The click is sent to a window of the other thread; the question's own message
                // loop handles it there.
                SendMessageW(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(ids::Exit1, 0), 0);
    answer.join();
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(state.Modified());
    HKEY key = nullptr;
    // The key must exist although the answer was Cancel, because the settings are written before
    // the question is asked.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwick\\Vellumor", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    // The window is shared: left modified, it would ask its question again when a later test opens
    // a project.
    state.Settle(Text());
}

// Files dropped from the shell arrive as WM_DROPFILES with a DROPFILES block the window
// reads and frees; this builds one the way the shell does.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    // The block's file list is a row of null-terminated paths ended by one more null. For D:\b.msi
    // and D:\a.exe that is 8 + 1 + 8 + 1 + 1 = 19 characters, or 38 bytes behind the header.
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    // GHND gives movable memory filled with zeros, so the fields not set below, the drop point
    // among them, are zero.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset in bytes from the start of the block to the first path; here the paths follow the
    // header directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The handle passes to the window that gets the message, so the caller must neither free it
    // nor send it twice.
    return static_cast<HDROP>(memory);
}

// The bytes are written as they are, with no conversion or byte order mark. GetTempPathW ends its
// folder with a backslash, so the name is simply added, and CREATE_ALWAYS replaces a file left
// from an earlier run. The caller deletes the file.
std::wstring TempFile(const std::wstring& name, const std::string& bytes) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

TEST_F(MainFormLayoutTest, DroppedFilesAreAppendedAndADroppedProjectIsOpened) {
    TMainForm& form = app->mainForm();
    DocumentState& state = app->documentState();
    ProjectValues start;
    start.files = {u"C:\\first.exe"};
    form.WriteValues(start);
    state.Settle(Text());

    SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"D:\\b.msi", L"D:\\a.exe"})), 0);
    // Dropped files go behind those already listed, in the order of the drop: b.msi stays before
    // a.exe.
    EXPECT_EQ(form.ReadValues().files, (std::vector<Text>{u"C:\\first.exe", u"D:\\b.msi", u"D:\\a.exe"}));
    EXPECT_TRUE(state.Modified());
    EXPECT_EQ(TextOf(main), L"Vellumor 1.20 - Untitled *");

    // One project file: opened as "Open..." would (nothing to ask: not modified).
    std::wstring project =
        TempFile(L"dropped.vlmr", "SignTool=C:\\Kits\\signtool.exe\r\nFile1=C:\\x.exe\r\n");
    form.WriteValues(ProjectValues{});
    state.Settle(Text());
    SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({project})), 0);
    EXPECT_EQ(TextOf(main), L"Vellumor 1.20 - dropped.vlmr");
    EXPECT_EQ(form.ReadValues().signToolLocation, u"C:\\Kits\\signtool.exe");
    EXPECT_EQ(form.ReadValues().files, std::vector<Text>{u"C:\\x.exe"});
    EXPECT_FALSE(state.Modified());
    DeleteFileW(project.c_str());
    form.WriteValues(ProjectValues{});
    state.Settle(Text());
}

// A folder dropped with a file: the folder's signable files, in path order and none the list
// holds already, listed off the window's thread and appended as they come; the file as it is.
TEST_F(MainFormLayoutTest, ADroppedFolderAddsItsSignableFilesInOrderOnceEach) {
    TMainForm& form = app->mainForm();
    DocumentState& state = app->documentState();
    // The suffix gives each run a folder of its own; CreateDirectoryW fails on one that exists.
    const std::wstring root = win32::ToWide(win32::test_files::TempFolder() + u"dropped folder " +
                                            win32::test_files::UniqueSuffix());
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\sub").c_str(), nullptr));
    for (const wchar_t* name : {L"\\a.exe", L"\\sub\\b.dll", L"\\sub\\notes.txt", L"\\z.msi"}) {
        HANDLE file = CreateFileW((root + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    ProjectValues start;
    start.files = {win32::FromWide(root + L"\\A.EXE")};  // listed already, in other letters
    form.WriteValues(start);
    state.Settle(Text());

    SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({root, L"D:\\x.exe"})), 0);
    // The listing's results come through this thread's messages, and none has been dispatched
    // since the drop, so the button is still disabled here however quick the listing was.
    EXPECT_FALSE(IsWindowEnabled(Control(ids::AddFileBtn)));  // waits while the folder is listed
    // Waits for the button rather than for a number of files, since it is enabled again when the
    // addition ends. The form's own message turn does the dispatching, and on a timeout the
    // failure says how many files had arrived.
    ASSERT_TRUE(test_windows::DispatchUntil(
        [&] { return IsWindowEnabled(Control(ids::AddFileBtn)) != FALSE; },
        "the addition of the folder to end",
        [&] { return std::to_string(form.ReadValues().files.size()) + " files listed, Add still disabled"; },
        20000, [&] { form.ProcessPendingMessages(); }));
    ASSERT_TRUE(IsWindowEnabled(Control(ids::AddFileBtn))) << "the addition did not end";
    const std::u16string folder = win32::FromWide(root);
    // The entry listed before keeps its own spelling, and a.exe is not added beside it because the
    // comparison ignores case. The text file is left out, and x.exe comes last because it followed
    // the folder in the drop.
    EXPECT_EQ(form.ReadValues().files, (std::vector<Text>{folder + u"\\A.EXE", folder + u"\\sub\\b.dll",
                                                          folder + u"\\z.msi", u"D:\\x.exe"}));
    EXPECT_TRUE(state.Modified());
    EXPECT_EQ(TextOf(Control(ids::Label6)), L"Program Files To Sign");
    form.WriteValues(ProjectValues{});
    state.Settle(Text());
}

// While a folder's files are being added, the label above the list says how many were found
// (only after a moment, so that a quick addition does not flicker), whole also once the window
// is resized; at the end it is the list's own caption again.
TEST_F(MainFormLayoutTest, TheLabelAboveTheListCountsWhatAnAdditionFinds) {
    // The form is driven through its progress interface, as an addition would drive it, so the
    // counts and the moments are the test's own and no folder is needed.
    AdditionProgress& progress = app->mainForm();
    HWND label = Control(ids::Label6);
    // The width the label's present text needs in the label's own font. The selection is declared
    // after the device context, so it is undone before the context is released.
    auto widthOfItsText = [&] {
        const std::wstring text = TextOf(label);
        win32::WindowDC dc(label);
        win32::ScopedSelect font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
        return static_cast<int>(extent.cx);
    };
    auto width = [&] {
        RECT place = ClientRectOf(label);
        return static_cast<int>(place.right - place.left);
    };
    const int designed = width();
    progress.AdditionStarted();
    EXPECT_FALSE(IsWindowEnabled(Control(ids::AddFileBtn)));
    progress.FilesFound(12);
    EXPECT_EQ(TextOf(label), L"Program Files To Sign");  // too soon to say
    // The 50 ms on top put the next report clearly past the delay after which the count is shown.
    Sleep(main_form::kAddingFilesShownAfter + 50);
    progress.FilesFound(12345);
    EXPECT_EQ(TextOf(label), L"Adding files: 12,345 found");
    EXPECT_GE(width(), widthOfItsText());
    // A resize lays the controls out again, and the designed width of this label is too narrow for
    // the longer text.
    ResizeClient(703, 574);
    EXPECT_EQ(TextOf(label), L"Adding files: 12,345 found");
    EXPECT_GE(width(), widthOfItsText()) << "the label was cut by the resize";
    progress.AdditionEnded();
    EXPECT_TRUE(IsWindowEnabled(Control(ids::AddFileBtn)));
    EXPECT_EQ(TextOf(label), L"Program Files To Sign");
    RestoreDesignedSize();
    // The widening for the count must not outlast the addition: the label returns to the width it
    // had at the start.
    EXPECT_EQ(width(), designed);
}

}  // namespace
}  // namespace vellumor
