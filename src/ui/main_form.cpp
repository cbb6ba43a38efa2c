#include "ui/main_form.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/command_line.h"
#include "main_window/menu_accelerators.h"
#include "platform/win32/wide.h"
#include "platform/win32/window_placement.h"
#include "ui/about_form.h"
#include "ui/certificate_form.h"
#include "ui/control_ids.h"
#include "ui/control_text.h"
#include "ui/deferred_moves.h"
#include "ui/main_form_controls.h"
#include "ui/signatures_form.h"
#include "ui/ts_form.h"

namespace vellumor {

using namespace main_form;
using win32::Wide;

namespace {

// The widest of the texts as the control draws them, in its font; 0 for none.
int WidestText(HWND control, const std::vector<Text>& texts) {
    win32::WindowDC dc(control);
    win32::ScopedSelect font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const Text& text : texts) {
        SIZE extent{};
        if (!text.empty() &&
            GetTextExtentPoint32W(dc.get(), Wide(text), static_cast<int>(text.size()), &extent)) {
            widest = std::max(widest, static_cast<int>(extent.cx));
        }
    }
    return widest;
}

// The label above the file list, which shows an addition's progress.
const ControlEntry* LabelOfFileList() {
    return std::find_if(std::begin(kControls), std::end(kControls),
                        [](const ControlEntry& entry) { return entry.id == ids::Label6; });
}

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
// Files can be dropped on the window. The style does what DragAcceptFiles would, without
// loading the shell at start-up.
constexpr DWORD kWindowExStyle = WS_EX_ACCEPTFILES;
constexpr int kIconResource = 1;
// How far the timestamp field's drop-down list reaches below the field, at 96 DPI.
constexpr int kComboDropHeight = 160;
// A saved password that this Windows account cannot unprotect: the password field's hint
// and, since the field is narrow, the tip that says why.
constexpr wchar_t kUnreadablePasswordHint[] = L"Enter it again";
constexpr wchar_t kUnreadablePasswordTip[] =
    L"The saved password cannot be read by this Windows account. Enter it again.";

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND button, bool checked) {
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Turns a control's drawing off for a bulk change and redraws it once at the end.
class RedrawOnce {
  public:
    enum class What { Whole, FrameOnly };
    explicit RedrawOnce(HWND control, What what = What::Whole) : control_(control), what_(what) {
        SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    }
    ~RedrawOnce() {
        SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
        if (what_ == What::FrameOnly) {
            RECT nothing{};
            RedrawWindow(control_, &nothing, nullptr, RDW_FRAME | RDW_INVALIDATE);
        } else {
            RedrawWindow(control_, nullptr, nullptr,
                         RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    }
    RedrawOnce(const RedrawOnce&) = delete;
    RedrawOnce& operator=(const RedrawOnce&) = delete;

  private:
    HWND control_;
    What what_;
};

bool IsSecondRadioItem(int id) {
    return std::any_of(std::begin(kRadioGroups), std::end(kRadioGroups),
                       [id](const RadioGroupIds& group) { return group.items[1] == id; });
}

// Every control starts a group of its own but the second item of a radio group, so that the
// arrow keys move between the two items and nowhere else; the first item is a tab stop.
DWORD GroupStyle(const ControlEntry& entry) {
    if (IsSecondRadioItem(entry.id)) return 0;
    return entry.kind == ControlKind::RadioButton ? WS_GROUP | WS_TABSTOP : WS_GROUP;
}

}  // namespace

// A path field as the browse actions see it.
class TMainForm::EditField : public TextField {
  public:
    explicit EditField(HWND edit) : edit_(edit) {}
    Text GetText() const override { return WindowText(edit_); }
    void SetText(const Text& text) override { SetWindowTextW(edit_, Wide(text)); }

  private:
    HWND edit_;
};

// The file list box as the actions see it.
class TMainForm::FileList : public FileListView {
  public:
    FileList(HWND list, TMainForm& form) : list_(list), form_(form) {}

    size_t Count() const override {
        LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
        return count > 0 ? static_cast<size_t>(count) : 0;
    }
    Text Entry(size_t index) const override { return ListBoxEntryText(list_, index); }
    void Append(const std::vector<Text>& entries) override {
        if (entries.empty()) return;
        // Where nothing in sight changes but the scroll bars, only the frame is drawn again, so
        // that a long list filled batch by batch is not painted whole for every batch.
        RedrawOnce redraw(list_,
                          BelowTheVisibleRows() ? RedrawOnce::What::FrameOnly : RedrawOnce::What::Whole);
        Add(entries);
    }
    void Replace(const std::vector<Text>& entries) {
        RedrawOnce redraw(list_);
        SendMessageW(list_, LB_RESETCONTENT, 0, 0);
        Add(entries);
    }
    void Delete(size_t index) override { SendMessageW(list_, LB_DELETESTRING, index, 0); }
    std::optional<size_t> Selection() const override {
        LRESULT selected = SendMessageW(list_, LB_GETCURSEL, 0, 0);
        if (selected == LB_ERR || selected < 0) return std::nullopt;
        return static_cast<size_t>(selected);
    }
    void Select(std::optional<size_t> index) override {
        SendMessageW(list_, LB_SETCURSEL, index ? static_cast<WPARAM>(*index) : static_cast<WPARAM>(-1), 0);
    }
    void UpdateScrollWidth() override { form_.UpdateScrollWidth(); }
    void WidenScrollWidth(const std::vector<Text>& added) override { form_.WidenScrollWidth(added); }

  private:
    // Whether entries appended now land below the rows the list shows.
    bool BelowTheVisibleRows() const {
        const LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
        const LRESULT top = SendMessageW(list_, LB_GETTOPINDEX, 0, 0);
        const LRESULT height = SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0);
        RECT client{};
        if (count <= 0 || top < 0 || height <= 0 || !GetClientRect(list_, &client)) return false;
        return top + (client.bottom - client.top) / height + 1 < count;
    }

    void Add(const std::vector<Text>& entries) {
        size_t characters = 0;
        for (const Text& entry : entries) characters += entry.size() + 1;
        // Reserving room first keeps adding a long list linear.
        SendMessageW(list_, LB_INITSTORAGE, entries.size(), characters * sizeof(wchar_t));
        for (const Text& entry : entries) {
            SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry)));
        }
    }

    HWND list_;
    TMainForm& form_;
};

TMainForm::TMainForm() = default;

TMainForm::~TMainForm() { Destroy(); }

void TMainForm::Destroy() {
    if (window()) DestroyWindow(window());
}

namespace {

// A popup menu of the items, each with an accelerator of its own.
win32::UniqueMenu CreatePopupOf(std::span<const MenuItemEntry> entries) {
    win32::UniqueMenu items(CreatePopupMenu());
    std::vector<Text> captions;
    for (const MenuItemEntry& item : entries) {
        if (item.caption) captions.push_back(item.caption);
    }
    std::vector<Text> withAccelerators = AssignAccelerators(captions);
    size_t next = 0;
    for (const MenuItemEntry& item : entries) {
        if (!item.caption) {
            AppendMenuW(items.get(), MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(items.get(), MF_STRING, static_cast<UINT_PTR>(item.id), Wide(withAccelerators[next++]));
    }
    return items;
}

}  // namespace

win32::UniqueMenu TMainForm::CreateMainMenu() {
    win32::UniqueMenu bar(CreateMenu());
    std::vector<Text> popupCaptions;
    for (const MenuPopupEntry& popup : kMainMenu) popupCaptions.push_back(popup.caption);
    std::vector<Text> barItems = AssignAccelerators(popupCaptions);
    for (size_t i = 0; i < std::size(kMainMenu); ++i) {
        win32::UniqueMenu items = CreatePopupOf(kMainMenu[i].items);
        // The bar owns the popup once it holds it.
        if (AppendMenuW(bar.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(items.get()), Wide(barItems[i]))) {
            items.release();
        }
    }
    return bar;
}

bool TMainForm::Create(HINSTANCE instance, const MainFormServices& services) {
    instance_ = instance;
    services_ = std::make_unique<MainFormServices>(services);

    // The window is made at the system's DPI; Show() sizes it for the monitor it lands on.
    SetDpi(GetDpiForSystem());
    RECT outer{0, 0, Scale(kDesignedClient.width), Scale(kDesignedClient.height)};
    AdjustWindowRectExForDpi(&outer, kWindowStyle, TRUE, kWindowExStyle, dpi());
    // Built before the window so that the client area is right from the start.
    win32::UniqueMenu menu = CreateMainMenu();
    FrameSpec frame{.caption = kDesignedCaption,
                    .style = kWindowStyle,
                    .exStyle = kWindowExStyle,
                    .menu = menu.get(),
                    .left = CW_USEDEFAULT,
                    .top = CW_USEDEFAULT,
                    .width = outer.right - outer.left,
                    .height = outer.bottom - outer.top};
    bool created = CreateFrame(instance, {ids::kMainFormClass, kIconResource}, frame);
    // The window owns its menu now; one that failed in WM_CREATE has destroyed it already.
    if (created || !IsMenu(menu.get())) menu.release();
    return created;
}

void TMainForm::Show(int showCommand) {
    CentreOnScreen();
    ShowWindow(window(), showCommand);
    UpdateWindow(window());
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) OnSize();
            return 0;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_STARTUP:
            // The dialog manager knows this number as DM_SETDEFID: only our own posting,
            // with both parameters 0, counts, and only once.
            if (wParam == 0 && lParam == 0) OnStartup();
            return 0;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam) != WA_INACTIVE);
            return 0;
        case WM_CONTEXTMENU:
            OnContextMenu(reinterpret_cast<HWND>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_SETCURSOR:
            if (OnSetCursor(reinterpret_cast<HWND>(wParam), static_cast<short>(LOWORD(lParam)))) return TRUE;
            return DefaultHandling(message, wParam, lParam);
        case WM_VKEYTOITEM:
            return OnVKeyToItem(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        case WM_CLOSE:
            if (FormCloseQuery()) DestroyWindow(window());
            return 0;
        case WM_QUERYENDSESSION:
            return FormCloseQuery() ? TRUE : FALSE;
        case WM_DESTROY:
            // Nothing of an addition under way reaches the list any more.
            services_->actions.StopAdding();
            PostQuitMessage(0);
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}

bool TMainForm::OnCreate() {
    UINT windowDpi = GetDpiForWindow(window());
    CreateControls();
    ApplyDpi(windowDpi ? windowDpi : dpi());
    FormCreate();
    return true;
}

void TMainForm::CreateControls() {
    BaseWindow::CreateControls(instance_, kControls, GroupStyle);
    // Version 6 of the common controls shows a dot; the window shows "*" for every character.
    SendMessageW(Control(ids::PFXPassword), EM_SETPASSWORDCHAR, L'*', 0);
    for (size_t group = 0; group < std::size(kRadioGroups); ++group) ChooseItem(group, 0);

    signToolField_ = std::make_unique<EditField>(Control(ids::SignToolLocation));
    pfxField_ = std::make_unique<EditField>(Control(ids::PFXLocation));
    fileList_ = std::make_unique<FileList>(Control(ids::FileList), *this);
}

void TMainForm::ApplyDpi(UINT newDpi) {
    SetDpi(newDpi);
    ApplyFonts(kFonts, kControls, false);
    SendMessageW(Control(ids::FileList), LB_SETITEMHEIGHT, 0, MAKELPARAM(Scale(kFileListItemHeight), 0));
    MeasureTexts();
    Layout();
    UpdateScrollWidth();
    RedrawWindow(window(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TMainForm::MeasureTexts() {
    textExtents_.assign(std::size(kControls), SIZE{0, 0});
    win32::WindowDC dc(window());
    win32::ScopedSelect font(dc.get(), Font(0));
    for (size_t i = 0; i < std::size(kControls); ++i) {
        std::wstring_view caption = kControls[i].caption;
        GetTextExtentPoint32W(dc.get(), caption.data(), static_cast<int>(caption.size()), &textExtents_[i]);
    }
}

void TMainForm::Layout() {
    RECT client{};
    GetClientRect(window(), &client);
    LayoutSize size{client.right - client.left, client.bottom - client.top};
    {
        // The moves are made together at the end of this block, before the combo box is measured.
        DeferredMoves moves(static_cast<int>(std::size(kControls)));
        for (size_t i = 0; i < std::size(kControls); ++i) {
            const ControlEntry& entry = kControls[i];
            LayoutRect rect =
                PlaceAnchored(entry.rect, entry.anchors, kDesignedClient, size, static_cast<int>(dpi()));
            if (entry.kind == ControlKind::Label && i < textExtents_.size()) {
                // A label is as large as its text, like the designed ones: where the font is a
                // little wider than designed, the label grows rather than cutting its text off.
                rect.width = std::max(rect.width, static_cast<int>(textExtents_[i].cx));
                rect.height = std::max(rect.height, static_cast<int>(textExtents_[i].cy));
            }
            // A drop-down combo box takes the height of its open list; its closed height
            // follows its font.
            int height =
                entry.kind == ControlKind::ComboBox ? rect.height + Scale(kComboDropHeight) : rect.height;
            moves.Move(Control(entry.id), rect.left, rect.top, rect.width, height);
        }
    }
    FitComboHeight();
}

void TMainForm::FitComboHeight() {
    // The closed combo box is as high as its selection field plus its frame, and the field
    // follows the font; the field is sized so that the whole is as high as designed. Some
    // systems count the field's height differently from what they were given, so the size
    // is corrected from what the box really became.
    HWND combo = Control(ids::TimeStampLocation);
    const ControlEntry& entry = *std::find_if(std::begin(kControls), std::end(kControls),
                                              [](const ControlEntry& row) { return row.kind == ComboBox; });
    int target = Scale(entry.rect.height);
    LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (field == CB_ERR) return;
    int requested = static_cast<int>(field);
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT closed{};
        GetWindowRect(combo, &closed);
        int height = closed.bottom - closed.top;
        if (height == target) return;
        requested += target - height;
        if (requested <= 0) return;
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), requested);
    }
}

SIZE TMainForm::OuterSizeForClient(int clientWidth, int clientHeight) const {
    RECT outer{0, 0, clientWidth, clientHeight};
    DWORD style = window() ? static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE)) : kWindowStyle;
    DWORD exStyle = window() ? static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_EXSTYLE)) : 0;
    AdjustWindowRectExForDpi(&outer, style, TRUE, exStyle, dpi());
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void TMainForm::CentreOnScreen() {
    SIZE outer = OuterSizeForClient(Scale(kDesignedClient.width), Scale(kDesignedClient.height));
    CentreOn(win32::WorkAreaOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)), outer, true);
}

void TMainForm::OnSize() { Layout(); }

void TMainForm::OnGetMinMaxInfo(MINMAXINFO& info) const {
    if (!window()) return;
    // The smallest window is the one whose client area is the designed one.
    SIZE minimum = OuterSizeForClient(Scale(kDesignedClient.width), Scale(kDesignedClient.height));
    info.ptMinTrackSize = {minimum.cx, minimum.cy};
}

void TMainForm::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // The font and the item heights change first, so that the layout that the new size
    // brings about already sees them.
    if (dpi != 0 && dpi != this->dpi()) ApplyDpi(dpi);
    SetWindowPos(window(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

void TMainForm::OnDropFiles(HDROP dropped) {
    // The drop is finished when the handler ends, however it ends.
    win32::UniqueDrop drop(dropped);
    UINT count = DragQueryFileW(drop.get(), 0xFFFFFFFF, nullptr, 0);
    std::vector<Text> paths;
    paths.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        Text path = DroppedFilePath(drop.get(), i);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    services_->actions.DropFiles(
        *fileList_, paths, [this](const Text& path) { services_->commands.OpenDropped(path); }, *this);
}

void TMainForm::OnStartup() {
    if (startupHandled_) return;
    startupHandled_ = true;
    std::vector<Text> arguments = SplitCommandLine(services_->commandLine);
    if (!arguments.empty()) {
        services_->storage.LoadProject(arguments.front());
    } else {
        services_->state.UpdateCaption();
    }
}

void TMainForm::OnActivate(bool active) {
    // Like a dialog: the control that had the focus gets it back when the window does.
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(window(), focus)) lastFocus_ = focus;
        return;
    }
    if (!lastFocus_ || !IsWindow(lastFocus_)) lastFocus_ = Control(ids::SignToolLocation);
    SetFocus(lastFocus_);
}

void TMainForm::OnCommand(int id, int code) {
    switch (id) {
        case ids::PFXPassword:
            // PFXPasswordChange. Once the user edits the field, what is typed replaces the
            // password that could not be read.
            if (code == EN_CHANGE && !unreadablePassword_.empty()) KeepUnreadablePassword(Text());
            [[fallthrough]];
        case ids::SignToolLocation:
        case ids::ProgramTitle:
        case ids::ProgramURL:
            // SignToolLocationChange, ProgramTitleChange, ProgramURLChange.
            if (code == EN_CHANGE) services_->state.SetModified();
            return;
        case ids::PFXLocation:
            // PFXLocationChange: the cue shows the certificate used instead while it is empty.
            if (code == EN_CHANGE) {
                services_->state.SetModified();
                if (GetWindowTextLengthW(Control(ids::PFXLocation)) == 0) ShowCertificateCue();
            }
            return;
        case ids::TimeStampLocation:
            // TimeStampLocationChange: typed, or picked from the drop-down.
            if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) services_->state.SetModified();
            return;
        case ids::RFC3161:
        case ids::TSSHA256:
        case ids::ClipPassword:
            // RFC3161Click, TSSHA256Click, ClipPasswordClick.
            if (code == BN_CLICKED) services_->state.SetModified();
            return;
        default:
            break;
    }
    for (size_t group = 0; group < std::size(kRadioGroups); ++group) {
        for (int item = 0; item < 2; ++item) {
            if (id == kRadioGroups[group].items[item]) {
                if (code == BN_CLICKED) RadioClick(group, item);
                return;
            }
        }
    }
    if (code != BN_CLICKED) return;  // menu items and accelerators arrive as 0 and 1 as well
    switch (id) {
        case ids::SignToolBtn:
            SignToolBtnClick();
            break;
        case ids::PFXBtn:
            PFXBtnClick();
            break;
        case ids::TSBtn:
            TSBtnClick();
            break;
        case ids::AddFileBtn:
            AddFileBtnClick();
            break;
        case ids::FileRemoveBtn:
            FileRemoveBtnClick();
            break;
        case ids::SignBtn:
            SignBtnClick();
            break;
        case ids::New1:
            New1Click();
            break;
        case ids::Open1:
            Open1Click();
            break;
        case ids::Save1:
            Save1Click();
            break;
        case ids::Saveas1:
            Saveas1Click();
            break;
        case ids::Exit1:
            Exit1Click();
            break;
        case ids::Certificate1:
            Certificate1Click();
            break;
        case ids::OneRun1:
            OneRun1Click();
            break;
        case ids::CheckSignatures1:
            CheckSignatures1Click();
            break;
        case ids::CheckAfterSigning1:
            CheckAfterSigning1Click();
            break;
        case ids::TimestampFallback1:
            TimestampFallback1Click();
            break;
        case ids::SkipSigned1:
            SkipSigned1Click();
            break;
        case ids::FileCheckSignatures1:
            FileCheckSignatures1Click();
            break;
        case ids::FileOpenFolder1:
            FileOpenFolder1Click();
            break;
        case ids::FileAddFiles1:
            AddFileBtnClick();
            break;
        case ids::FileAddFolder1:
            FileAddFolder1Click();
            break;
        case ids::FileRemove1:
            FileRemoveBtnClick();
            break;
        case ids::WebsiteFAQ1:
            WebsiteFAQ1Click();
            break;
        case ids::About1:
            About1Click();
            break;
        default:
            break;
    }
}

void TMainForm::FormCreate() {
    services_->settings.LoadSettings();
    // Drawn double-buffered, children included, so that resizing does not flicker.
    SetWindowLongPtrW(window(), GWL_EXSTYLE, GetWindowLongPtrW(window(), GWL_EXSTYLE) | WS_EX_COMPOSITED);
    services_->state.SetBaseCaption(WindowText(window()));
    services_->state.SetProjectFile(Text());
    // The empty PFX field names the certificate used instead from the first frame on; the
    // default choice names it without opening the certificate store.
    ShowCertificateCue();
    PostMessageW(window(), WM_STARTUP, 0, 0);
}

bool TMainForm::FormCloseQuery() { return services_->commands.CloseQuery(); }

void TMainForm::SignToolBtnClick() { services_->actions.BrowseSignTool(*signToolField_); }

void TMainForm::PFXBtnClick() { services_->actions.BrowsePfx(*pfxField_); }

void TMainForm::TSBtnClick() {
    // Editing the list is a per-user setting, not a change of the project.
    std::vector<Text> servers = ReadServers();
    if (services_->tsForm.EditServerList(servers)) WriteServers(servers);
}

void TMainForm::AddFileBtnClick() { services_->actions.AddFiles(*fileList_); }

void TMainForm::FileRemoveBtnClick() { services_->actions.RemoveFile(*fileList_); }

void TMainForm::SignBtnClick() {
    // Timed when it is handled: a click that another program sends (BM_CLICK) has no
    // message time of its own, and a click queued during a run is dropped below anyway.
    if (!signClicks_.Accept(GetTickCount(), GetDoubleClickTime())) return;
    services_->signing.Run(ReadValues(), ReadServers());
    // Clicks and keys that reached the button while the run was starting were meant for it.
    HWND button = Control(ids::SignBtn);
    MSG pending;
    while (PeekMessageW(&pending, button, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE | PM_NOYIELD)) {
    }
    while (PeekMessageW(&pending, button, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD)) {
    }
}

void TMainForm::RadioClick(size_t group, int item) {
    // SigPlaceClick, SigHashClick, ResultMsgClick: a click on the item already chosen
    // changes nothing.
    if (chosenItems_[group] == item) return;
    chosenItems_[group] = item;
    services_->state.SetModified();
}

void TMainForm::New1Click() { services_->commands.New(); }

void TMainForm::Open1Click() { services_->commands.Open(); }

void TMainForm::Save1Click() { services_->commands.Save(); }

void TMainForm::Saveas1Click() { services_->commands.SaveAs(); }

void TMainForm::Exit1Click() { SendMessageW(window(), WM_CLOSE, 0, 0); }

void TMainForm::Certificate1Click() {
    if (!services_->certificateForm.ChooseCertificate(certificate_)) return;
    services_->state.SetModified();
    ShowCertificateCue();
}

void TMainForm::OneRun1Click() { ToggleProjectOption(ids::OneRun1); }

void TMainForm::CheckAfterSigning1Click() { ToggleProjectOption(ids::CheckAfterSigning1); }

void TMainForm::TimestampFallback1Click() { ToggleProjectOption(ids::TimestampFallback1); }

void TMainForm::SkipSigned1Click() { ToggleProjectOption(ids::SkipSigned1); }

void TMainForm::ToggleProjectOption(int id) {
    SetMenuChecked(id, !MenuChecked(id));
    services_->state.SetModified();
}

bool TMainForm::MenuChecked(int id) const {
    return (GetMenuState(GetMenu(window()), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void TMainForm::SetMenuChecked(int id, bool on) {
    CheckMenuItem(GetMenu(window()), static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void TMainForm::CheckSignatures1Click() { services_->signaturesForm.CheckFiles(ReadValues().files); }

void TMainForm::FileCheckSignatures1Click() {
    services_->signaturesForm.CheckFiles(ReadValues().files, fileList_->Selection());
}

void TMainForm::FileOpenFolder1Click() {
    const std::optional<size_t> selected = fileList_->Selection();
    if (!selected) return;
    const Text path = fileList_->Entry(*selected);
    if (!services_->shell.ShowInFolder(path)) services_->boxes.ShowError(u"Cannot find " + path);
}

void TMainForm::OnContextMenu(HWND control, POINT screenPoint) {
    HWND list = Control(ids::FileList);
    if (control != list) return;
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        // From the keyboard (Shift+F10, the menu key): at the selected entry, or the list's corner.
        RECT place{};
        const std::optional<size_t> selected = fileList_->Selection();
        if (!selected ||
            SendMessageW(list, LB_GETITEMRECT, *selected, reinterpret_cast<LPARAM>(&place)) == LB_ERR) {
            place = RECT{};
        }
        screenPoint = {place.left + Scale(8), place.bottom};
        ClientToScreen(list, &screenPoint);
    } else {
        // A right click picks the entry under it first, as in the system's own lists.
        POINT inList = screenPoint;
        ScreenToClient(list, &inList);
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(inList.x, inList.y));
        if (HIWORD(hit) == 0) fileList_->Select(static_cast<size_t>(LOWORD(hit)));
    }
    win32::UniqueMenu menu = CreatePopupOf(kFileListMenu);
    const bool hasFiles = fileList_->Count() > 0;
    const bool selected = fileList_->Selection().has_value();
    auto enable = [&menu](int id, bool on) {
        EnableMenuItem(menu.get(), static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(ids::FileAddFiles1, !adding_);
    enable(ids::FileAddFolder1, !adding_);
    enable(ids::FileRemove1, selected);
    enable(ids::FileCheckSignatures1, hasFiles);
    enable(ids::FileOpenFolder1, selected);
    // The chosen item arrives as WM_COMMAND, like the menu bar's.
    TrackPopupMenu(menu.get(), TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, window(), nullptr);
}

void TMainForm::FileAddFolder1Click() { services_->actions.AddFolder(*fileList_, *this); }

bool TMainForm::OnSetCursor(HWND over, int hitTest) {
    // Over the window and its controls, but not its frame: the window still answers.
    if (!adding_ || hitTest != HTCLIENT || (over != window() && !IsChild(window(), over))) return false;
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    return true;
}

int TMainForm::OnVKeyToItem(int key, HWND list) {
    if (list != Control(ids::FileList) || key != VK_DELETE) return -1;  // the list's own handling
    FileRemoveBtnClick();
    return -2;  // done
}

void TMainForm::AdditionStarted() {
    adding_ = true;
    addingSince_ = GetTickCount64();
    HWND add = Control(ids::AddFileBtn);
    // A button that loses its focus by being disabled would leave the keyboard nowhere.
    if (GetFocus() == add) SetFocus(Control(ids::FileList));
    EnableWindow(add, FALSE);
    POINT pointer{};
    if (GetCursorPos(&pointer) && WindowFromPoint(pointer) &&
        (WindowFromPoint(pointer) == window() || IsChild(window(), WindowFromPoint(pointer)))) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    }
}

void TMainForm::FilesFound(size_t count) {
    if (!adding_ || GetTickCount64() - addingSince_ < kAddingFilesShownAfter) return;
    // The count grouped as the user's settings group numbers: "1,234", "1.234", "1 234".
    std::wstring digits = std::to_wstring(count);
    wchar_t separator[8] = L",";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator,
                    static_cast<int>(std::size(separator)));
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, separator);
    ShowFileListLabel(kAddingFilesText + digits + kAddingFilesFound);
}

void TMainForm::AdditionEnded() {
    if (!adding_) return;
    adding_ = false;
    EnableWindow(Control(ids::AddFileBtn), TRUE);
    ShowFileListLabel(LabelOfFileList()->caption);
    // The pointer shows what it is over again at once, not only once it moves.
    POINT pointer{};
    if (GetCursorPos(&pointer)) SetCursorPos(pointer.x, pointer.y);
}

void TMainForm::ShowFileListLabel(const std::wstring& text) {
    HWND label = Control(ids::Label6);
    if (WindowText(label) == win32::FromWide(text)) return;
    SetWindowTextW(label, text.c_str());
    // As wide as its text, like every label; nothing stands to its right.
    RECT place{};
    GetWindowRect(label, &place);
    const int width = std::max<int>(WidestText(label, {win32::FromWide(text)}), Scale(102));
    // While the count grows the label only ever widens; its own caption back, it is as designed.
    if (width > place.right - place.left || !adding_) {
        SetWindowPos(label, nullptr, 0, 0, width, place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A later layout (a resize) gives the label this width too.
        const size_t index = static_cast<size_t>(LabelOfFileList() - std::begin(kControls));
        if (index < textExtents_.size()) textExtents_[index].cx = width;
    }
    InvalidateRect(label, nullptr, TRUE);
}

void TMainForm::WebsiteFAQ1Click() { OpenFaqPage(services_->shell); }

void TMainForm::About1Click() { services_->aboutForm.ShowModal(); }

int TMainForm::ChosenItem(size_t group) const {
    return IsChecked(Control(kRadioGroups[group].items[1])) ? 1 : 0;
}

void TMainForm::ChooseItem(size_t group, int item) {
    SetChecked(Control(kRadioGroups[group].items[0]), item == 0);
    SetChecked(Control(kRadioGroups[group].items[1]), item == 1);
    chosenItems_[group] = item;
}

ProjectValues TMainForm::ReadValues() const {
    ProjectValues values;
    values.signToolLocation = WindowText(Control(ids::SignToolLocation));
    values.pfxLocation = WindowText(Control(ids::PFXLocation));
    values.pfxPassword = WindowText(Control(ids::PFXPassword));
    values.unreadablePassword = unreadablePassword_;
    values.timeStampLocation = WindowText(Control(ids::TimeStampLocation));
    values.rfc3161 = IsChecked(Control(ids::RFC3161));
    values.timeStampSha256 = IsChecked(Control(ids::TSSHA256));
    values.clipPassword = IsChecked(Control(ids::ClipPassword));
    values.programTitle = WindowText(Control(ids::ProgramTitle));
    values.programUrl = WindowText(Control(ids::ProgramURL));
    size_t count = fileList_->Count();
    values.files.reserve(count);
    for (size_t i = 0; i < count; ++i) values.files.push_back(fileList_->Entry(i));
    values.sigPlace = static_cast<SignaturePlacement>(ChosenItem(0));
    values.sigHash = static_cast<SignatureHash>(ChosenItem(1));
    values.resultMsg = static_cast<ResultMessage>(ChosenItem(2));
    values.certificate = certificate_;
    values.oneRun = MenuChecked(ids::OneRun1);
    values.checkSignatures = MenuChecked(ids::CheckAfterSigning1);
    values.timestampFallback = MenuChecked(ids::TimestampFallback1);
    values.skipSigned = MenuChecked(ids::SkipSigned1);
    return values;
}

void TMainForm::WriteValues(const ProjectValues& values) {
    // The project's list replaces this one: an addition under way brings nothing more.
    services_->actions.StopAdding();
    SetWindowTextW(Control(ids::SignToolLocation), Wide(values.signToolLocation));
    SetWindowTextW(Control(ids::PFXLocation), Wide(values.pfxLocation));
    SetWindowTextW(Control(ids::PFXPassword), Wide(values.pfxPassword));
    // After the text: setting it counts as an edit, which would drop the kept value.
    KeepUnreadablePassword(values.unreadablePassword);
    SetWindowTextW(Control(ids::TimeStampLocation), Wide(values.timeStampLocation));
    SetChecked(Control(ids::RFC3161), values.rfc3161);
    SetChecked(Control(ids::TSSHA256), values.timeStampSha256);
    SetChecked(Control(ids::ClipPassword), values.clipPassword);
    SetWindowTextW(Control(ids::ProgramTitle), Wide(values.programTitle));
    SetWindowTextW(Control(ids::ProgramURL), Wide(values.programUrl));
    ChooseItem(0, static_cast<int>(values.sigPlace) == 1 ? 1 : 0);
    ChooseItem(1, static_cast<int>(values.sigHash) == 1 ? 1 : 0);
    ChooseItem(2, static_cast<int>(values.resultMsg) == 1 ? 1 : 0);
    SetMenuChecked(ids::OneRun1, values.oneRun);
    SetMenuChecked(ids::CheckAfterSigning1, values.checkSignatures);
    SetMenuChecked(ids::TimestampFallback1, values.timestampFallback);
    SetMenuChecked(ids::SkipSigned1, values.skipSigned);
    fileList_->Replace(values.files);
    UpdateScrollWidth();
    certificate_ = values.certificate;
    ShowCertificateCue();
}

void TMainForm::ShowCertificateCue() {
    const Text cue = CertificateCueText(certificate_, services_->certificates, services_->clock.Now());
    // Shown also while the field has the focus: the choice must stay in sight.
    HWND field = Control(ids::PFXLocation);
    SendMessageW(field, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(Wide(cue)));
    InvalidateRect(field, nullptr, TRUE);
}

void TMainForm::KeepUnreadablePassword(Text value) {
    unreadablePassword_ = std::move(value);
    const bool kept = !unreadablePassword_.empty();
    HWND field = Control(ids::PFXPassword);
    // The field is too narrow for the reason: its grey hint (shown only while it is empty,
    // which it is while a value is kept) says what to do, a tip over it says why.
    SendMessageW(field, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(kept ? kUnreadablePasswordHint : L""));
    ShowUnreadablePasswordTip(field, kept);
    // Some edit controls keep showing the old hint until something else repaints them.
    InvalidateRect(field, nullptr, TRUE);
}

void TMainForm::ShowUnreadablePasswordTip(HWND field, bool show) {
    if (!passwordTip_ && !show) return;
    if (!passwordTip_) {
        // Owned by the main window, which destroys it with itself.
        passwordTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                       WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, window(), nullptr, instance_, nullptr);
        if (!passwordTip_) return;  // the hint alone still tells what to do
        SendMessageW(passwordTip_, TTM_SETMAXTIPWIDTH, 0, Scale(300));
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window();
    tool.uId = reinterpret_cast<UINT_PTR>(field);
    tool.lpszText = const_cast<wchar_t*>(kUnreadablePasswordTip);
    // Removed first, so that a second kept value never adds the tool twice.
    SendMessageW(passwordTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (show) SendMessageW(passwordTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TMainForm::SetCaption(const Text& caption) { SetWindowTextW(window(), Wide(caption)); }

std::vector<Text> TMainForm::ReadServers() const {
    HWND combo = Control(ids::TimeStampLocation);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    std::vector<Text> servers;
    for (LRESULT i = 0; i < count; ++i) servers.push_back(ComboBoxEntryText(combo, static_cast<size_t>(i)));
    return servers;
}

void TMainForm::WriteServers(const std::vector<Text>& servers) {
    HWND combo = Control(ids::TimeStampLocation);
    // Emptying the list empties the field too; the field's text is put back unchanged.
    Text text = WindowText(combo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Text& server : servers)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(server)));
    SetWindowTextW(combo, Wide(text));
}

void TMainForm::UpdateScrollWidth() {
    HWND list = Control(ids::FileList);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::vector<Text> entries;
    for (LRESULT i = 0; i < count; ++i) entries.push_back(ListBoxEntryText(list, static_cast<size_t>(i)));
    SendMessageW(list, LB_SETHORIZONTALEXTENT,
                 static_cast<WPARAM>(WidestText(list, entries) + Scale(kScrollExtentMargin)), 0);
}

void TMainForm::WidenScrollWidth(const std::vector<Text>& added) {
    HWND list = Control(ids::FileList);
    const int wanted = WidestText(list, added) + Scale(kScrollExtentMargin);
    if (wanted > static_cast<int>(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0)))
        SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(wanted), 0);
}

void TMainForm::ProcessPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit belongs to the main loop: leave it there.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

bool TMainForm::PreTranslateMessage(MSG& message) {
    return window() && IsWindowEnabled(window()) && IsDialogMessageW(window(), &message);
}

}  // namespace vellumor
