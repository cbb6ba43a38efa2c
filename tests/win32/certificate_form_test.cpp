// The Certificate dialog, created in this process over a stand-in main window with
// stand-in certificate stores, and used the way a person would: clicks and keys reach it
// through its own modal loop, posted from a timer that runs inside that loop.

#include "ui/certificate_form.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog_script.h"
#include "fakes/certificate_fakes.h"
#include "fakes/fakes.h"
#include "platform/win32/wide.h"
#include "ui/control_ids.h"
#include "window_text.h"

namespace vellumor {
namespace {

using test_windows::PostKey;
using test_windows::Script;
using test_windows::StyleOf;
using testing::FakeCertificateStore;
using testing::FakeFileDialogs;
using testing::FakeMessageBoxes;
using Shown = std::vector<FakeMessageBoxes::Shown>;

void ExpectBox(HWND control, HWND dialog, RECT box, UINT dpi, int id) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, MulDiv(box.left, dpi, 96)) << id;
    EXPECT_EQ(rect.top, MulDiv(box.top, dpi, 96)) << id;
    EXPECT_EQ(rect.right - rect.left, MulDiv(box.right, dpi, 96)) << id;
    EXPECT_EQ(rect.bottom - rect.top, MulDiv(box.bottom, dpi, 96)) << id;
}

Text CellText(HWND list, int row, int column) {
    wchar_t buffer[256] = {};
    ListView_GetItemText(list, row, column, buffer, 256);
    return win32::FromWide(buffer);
}

CertificateInfo Certificate(Text issuedTo, Text expires, CertificateDate date, char16_t digit,
                            StoreLocation store = StoreLocation::CurrentUser, bool expired = false) {
    CertificateInfo info;
    info.issuedTo = std::move(issuedTo);
    info.issuedBy = u"Tarnwick Test CA";
    info.expires = std::move(expires);
    info.expiryDate = date;
    info.expired = expired;
    info.thumbprint = Text(40, digit);
    info.store = store;
    return info;
}

class CertificateFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CertificateTestOwner";
        RegisterClassW(&windowClass);
        owner_ = CreateWindowExW(0, L"CertificateTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 80, 619, 582, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        dpi_ = GetDpiForWindow(owner_);
        store_.certificates = {
            Certificate(u"Zeta Tools", u"1/31/2030", {2030, 1, 31}, u'C', StoreLocation::LocalMachine),
            Certificate(u"Alpha Soft", u"6/30/2020", {2020, 6, 30}, u'A', StoreLocation::CurrentUser, true),
            Certificate(u"Mid Corp", u"3/1/2027", {2027, 3, 1}, u'B'),
        };
        form_.Create(GetModuleHandleW(nullptr), owner_, store_, dialogs_, boxes_);
        dialog_ = form_.window();
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }

    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    void Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void ClickColumn(int column) const {
        NMLISTVIEW click{};
        click.hdr = {Item(ids::CertList), static_cast<UINT_PTR>(ids::CertList), LVN_COLUMNCLICK};
        click.iItem = -1;
        click.iSubItem = column;
        SendMessageW(dialog_, WM_NOTIFY, ids::CertList, reinterpret_cast<LPARAM>(&click));
    }
    void SelectRow(int row) const {
        ListView_SetItemState(Item(ids::CertList), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    int SelectedRow() const { return ListView_GetNextItem(Item(ids::CertList), -1, LVNI_SELECTED); }
    Text Column(int column) const {
        Text texts;
        HWND list = Item(ids::CertList);
        for (int row = 0; row < ListView_GetItemCount(list); ++row)
            texts += CellText(list, row, column) + u";";
        return texts;
    }

    bool Choose(CertificateChoice& choice, std::vector<Script::Step> steps) {
        Script script(std::move(steps), dialog_);
        bool changed = form_.ChooseCertificate(choice);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(IsWindowVisible(dialog_));
        EXPECT_TRUE(IsWindowEnabled(owner_));
        return changed;
    }

    FakeCertificateStore store_;
    FakeFileDialogs dialogs_;
    FakeMessageBoxes boxes_;
    TCertificateForm form_;
    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
    UINT dpi_ = 96;
};

TEST_F(CertificateFormTest, IsAHiddenFixedDialogLaidOutAsDesigned) {
    EXPECT_EQ(test_windows::ClassOf(dialog_), ids::kCertificateFormClass);
    EXPECT_EQ(win32::FromWide(test_windows::TextOf(dialog_)), u"Certificate");
    EXPECT_FALSE(IsWindowVisible(dialog_));
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), owner_);
    DWORD style = StyleOf(dialog_);
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    RECT client;
    GetClientRect(dialog_, &client);
    EXPECT_EQ(client.right, MulDiv(560, dpi_, 96));
    EXPECT_EQ(client.bottom, MulDiv(412, dpi_, 96));

    struct Row {
        int id;
        const wchar_t* className;
        Text text;
        RECT box;  // left, top, width, height at 96 DPI
    };
    const Row table[] = {
        {ids::CertAuto,
         L"Button",
         u"Let SignTool choose the best certificate in my store",
         {12, 10, 536, 20}},
        {ids::CertStore,
         L"Button",
         u"Use this certificate from the Windows certificate store:",
         {12, 36, 536, 20}},
        {ids::CertList, L"SysListView32", u"", {30, 60, 518, 190}},
        {ids::CertViewBtn, L"Button", u"View...", {459, 258, 89, 25}},
        {ids::CertCloud, L"Button", u"Use a cloud signing service:", {12, 290, 536, 20}},
        {ids::CertLibraryLabel, L"Static", u"Signing library (.dll)", {30, 319, 124, 18}},
        {ids::CertLibrary, L"Edit", u"", {156, 316, 297, 21}},
        {ids::CertLibraryBtn, L"Button", u"Browse", {459, 314, 89, 25}},
        {ids::CertMetadataLabel, L"Static", u"Metadata file (.json)", {30, 349, 124, 18}},
        {ids::CertMetadata, L"Edit", u"", {156, 346, 297, 21}},
        {ids::CertMetadataBtn, L"Button", u"Browse", {459, 344, 89, 25}},
        {IDOK, L"Button", u"Ok", {175, 378, 89, 25}},
        {IDCANCEL, L"Button", u"Cancel", {296, 378, 89, 25}},
    };
    HWND previous = nullptr;
    for (const Row& row : table) {
        HWND control = Item(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(test_windows::ClassOf(control), row.className) << row.id;
        EXPECT_EQ(win32::FromWide(test_windows::TextOf(control)), row.text) << row.id;
        ExpectBox(control, dialog_, row.box, dpi_, row.id);
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        LOGFONTW logFont{};
        GetObjectW(font, sizeof logFont, &logFont);
        EXPECT_STREQ(logFont.lfFaceName, L"Tahoma") << row.id;
        EXPECT_EQ(logFont.lfHeight, -MulDiv(11, dpi_, 96)) << row.id;
        // Created in the table's order, which is the order of the children.
        if (previous) {
            EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), control) << row.id;
        }
        previous = control;
    }
    EXPECT_EQ(StyleOf(Item(IDOK)) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    HWND list = Item(ids::CertList);
    EXPECT_EQ(StyleOf(list) & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);
    HWND header = ListView_GetHeader(list);
    ASSERT_EQ(Header_GetItemCount(header), 5);
    const wchar_t* titles[] = {L"Issued to", L"Issued by", L"Expires", L"Thumbprint", L"Store"};
    for (int column = 0; column < 5; ++column) {
        wchar_t text[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        Header_GetItem(header, column, &item);
        EXPECT_STREQ(text, titles[column]);
    }
}

TEST_F(CertificateFormTest, ListsTheStoresSortedAndShowsTheChoice) {
    CertificateChoice choice = StoreCertificate(Text(40, u'C'), StoreLocation::LocalMachine);
    Text shown;
    int selected = -2;
    bool storeChecked = false;
    EXPECT_FALSE(Choose(choice, {
                                    [&] {
                                        shown = Column(0) + Column(2) + Column(4);
                                        selected = SelectedRow();
                                        storeChecked = Checked(ids::CertStore) && !Checked(ids::CertAuto) &&
                                                       !Checked(ids::CertCloud);
                                    },
                                    [&] { Click(IDOK); },
                                }));
    EXPECT_EQ(shown,
              u"Alpha Soft;Mid Corp;Zeta Tools;"
              u"6/30/2020 (expired);3/1/2027;1/31/2030;"
              u"Current user;Current user;Local machine;");
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(storeChecked);
    EXPECT_EQ(choice, StoreCertificate(Text(40, u'C'), StoreLocation::LocalMachine)) << "Ok without a change";
}

TEST_F(CertificateFormTest, AClickOnAColumnSortsByItAndASecondTurnsTheOrderRound) {
    CertificateChoice choice;
    Text byDate, byDateDown, byName;
    int selectedAfter = -1;
    Choose(choice, {
                       [&] {
                           SelectRow(1);  // Mid Corp
                           ClickColumn(2);
                           byDate = Column(0);
                           ClickColumn(2);
                           byDateDown = Column(0);
                           selectedAfter = SelectedRow();
                           ClickColumn(0);
                           byName = Column(0);
                       },
                       [&] { Click(IDCANCEL); },
                   });
    EXPECT_EQ(byDate, u"Alpha Soft;Mid Corp;Zeta Tools;");
    EXPECT_EQ(byDateDown, u"Zeta Tools;Mid Corp;Alpha Soft;");
    EXPECT_EQ(selectedAfter, 1) << "the selection follows its certificate";
    EXPECT_EQ(byName, u"Alpha Soft;Mid Corp;Zeta Tools;");
}

TEST_F(CertificateFormTest, OkWithTheStoreAndNoCertificateSaysSoAndStaysOpen) {
    CertificateChoice choice;
    bool stillOpen = false;
    EXPECT_TRUE(Choose(choice, {
                                   [&] { Click(ids::CertStore); },
                                   [&] { Click(IDOK); },
                                   [&] {
                                       stillOpen = IsWindowVisible(dialog_);
                                       SelectRow(2);
                                   },
                                   [&] { Click(IDOK); },
                               }));
    EXPECT_EQ(boxes_.shown, (Shown{{FakeMessageBoxes::Shown::Error, u"Choose a certificate from the list"}}));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(choice, StoreCertificate(Text(40, u'C'), StoreLocation::LocalMachine));
}

TEST_F(CertificateFormTest, PickingARowOrTypingAPathChoosesItsOption) {
    CertificateChoice choice;
    bool storeAfterPick = false;
    bool cloudAfterTyping = false;
    EXPECT_TRUE(Choose(choice, {
                                   [&] {
                                       EXPECT_TRUE(Checked(ids::CertAuto));
                                       SelectRow(0);
                                       storeAfterPick = Checked(ids::CertStore) && !Checked(ids::CertAuto);
                                       SetWindowTextW(Item(ids::CertLibrary), L"C:\\Cloud\\sign.dll");
                                       SetWindowTextW(Item(ids::CertMetadata), L"C:\\Cloud\\job.json");
                                       cloudAfterTyping = Checked(ids::CertCloud) && !Checked(ids::CertStore);
                                   },
                                   [&] { PostKey(VK_RETURN); },  // Ok is the default button
                               }));
    EXPECT_TRUE(storeAfterPick);
    EXPECT_TRUE(cloudAfterTyping);
    EXPECT_EQ(choice, CloudSigning(u"C:\\Cloud\\sign.dll", u"C:\\Cloud\\job.json"));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(CertificateFormTest, BrowseFillsTheFieldFromTheFileDialog) {
    CertificateChoice choice = CloudSigning(u"C:\\Old\\old.dll", u"");
    dialogs_.answers = {std::vector<Text>{u"D:\\Vendor\\signer.dll"},
                        std::vector<Text>{u"D:\\Jobs\\release.json"}};
    EXPECT_TRUE(Choose(choice, {
                                   [&] { Click(ids::CertLibraryBtn); },
                                   [&] { Click(ids::CertMetadataBtn); },
                                   [&] { Click(IDOK); },
                               }));
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_EQ(dialogs_.requests[0].kind, FileDialogKind::SigningLibrary);
    EXPECT_EQ(dialogs_.requests[0].initialFolder, u"C:\\Old\\");
    EXPECT_EQ(dialogs_.requests[0].fileName, u"old.dll");
    EXPECT_EQ(dialogs_.requests[1].kind, FileDialogKind::SigningMetadata);
    EXPECT_EQ(choice, CloudSigning(u"D:\\Vendor\\signer.dll", u"D:\\Jobs\\release.json"));
}

TEST_F(CertificateFormTest, ViewShowsTheSystemDetailsOfTheSelectedCertificate) {
    CertificateChoice choice;
    Choose(choice, {
                       [&] { Click(ids::CertViewBtn); },
                       [&] {
                           SelectRow(1);
                           Click(ids::CertViewBtn);
                       },
                       [&] { Click(IDCANCEL); },
                   });
    EXPECT_EQ(boxes_.shown, (Shown{{FakeMessageBoxes::Shown::Error, u"Choose a certificate from the list"}}));
    ASSERT_EQ(store_.detailsShown.size(), 1u);
    EXPECT_EQ(store_.detailsShown[0].thumbprint, Text(40, u'B'));
    EXPECT_EQ(store_.detailsShown[0].store, StoreLocation::CurrentUser);
    EXPECT_EQ(store_.detailsShown[0].owner, dialog_);
}

TEST_F(CertificateFormTest, CancelEscapeAndCloseChangeNothing) {
    const CertificateChoice original = StoreCertificate(Text(40, u'B'), StoreLocation::CurrentUser);
    const std::pair<const char*, Script::Step> ways[] = {
        {"Cancel", [&] { Click(IDCANCEL); }},
        {"Escape", [] { PostKey(VK_ESCAPE); }},
        {"close", [&] { PostMessageW(dialog_, WM_CLOSE, 0, 0); }},
    };
    for (const auto& [what, close] : ways) {
        CertificateChoice choice = original;
        EXPECT_FALSE(Choose(choice,
                            {
                                [&] {
                                    SetWindowTextW(Item(ids::CertLibrary), L"C:\\x.dll");
                                    SetFocus(Item(ids::CertList));
                                },
                                close,
                            }))
            << what;
        EXPECT_EQ(choice, original) << what;
    }
}

TEST_F(CertificateFormTest, ScalesWithTheDpi) {
    RECT suggested{0, 0, 100, 100};
    SendMessageW(dialog_, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    ExpectBox(Item(ids::CertList), dialog_, {30, 60, 518, 190}, 192, ids::CertList);
    ExpectBox(Item(IDOK), dialog_, {175, 378, 89, 25}, 192, IDOK);
    SendMessageW(dialog_, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    ExpectBox(Item(IDCANCEL), dialog_, {296, 378, 89, 25}, 96, IDCANCEL);
}

}  // namespace
}  // namespace vellumor
