#include "platform/win32/windows_clipboard.h"

#include <cstring>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

// Another program (a clipboard viewer, a remote desktop client) may hold the clipboard for
// a moment; wait a little for it before giving up.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMilliseconds = 25;

// The clipboard, open for as long as this lives.
class OpenClipboardScope {
  public:
    explicit OpenClipboardScope(HWND owner) {
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            if (OpenClipboard(owner)) {
                open_ = true;
                return;
            }
            failure_ = LastError();
            Sleep(kOpenRetryMilliseconds);
        }
    }
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    bool open() const { return open_; }
    const Status& failure() const { return failure_; }

  private:
    bool open_ = false;
    Status failure_ = Status::Ok();
};

Status SetData(UINT format, const void* data, SIZE_T size) {
    // Freed here unless the clipboard takes it over.
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory.get()) return LastError();
    void* target = GlobalLock(memory.get());
    if (!target) return LastError();
    std::memcpy(target, data, size);
    GlobalUnlock(memory.get());
    if (!SetClipboardData(format, memory.get())) return LastError();
    memory.release();  // the system owns it now
    return Status::Ok();
}

Status SetRegisteredFormat(const wchar_t* name, DWORD value) {
    const UINT format = RegisterClipboardFormatW(name);
    if (format == 0) return LastError();
    return SetData(format, &value, sizeof value);
}

}  // namespace

WindowsClipboard::~WindowsClipboard() {
    if (owner_) DestroyWindow(owner_);
}

Status WindowsClipboard::SetPrivateText(const Text& text) { return Put(text, true); }

Status WindowsClipboard::SetText(const Text& text) { return Put(text, false); }

Status WindowsClipboard::Put(const Text& text, bool isPrivate) {
    if (!owner_) {
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (!owner_) return LastError();
    }
    OpenClipboardScope clipboard(owner_);
    if (!clipboard.open()) return clipboard.failure();
    if (!EmptyClipboard()) return LastError();

    // The marks that password managers use so that the system keeps this copy out of the
    // clipboard history and off the cloud clipboard. They go first: should one fail, the
    // password has not been put anywhere yet.
    if (isPrivate) {
        for (const wchar_t* mark : {L"ExcludeClipboardContentFromMonitorProcessing",
                                    L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
            Status marked = SetRegisteredFormat(mark, 0);
            if (!marked.ok()) return marked;
        }
    }
    // Other text formats are left to the system's conversion.
    return SetData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

}  // namespace vellumor::win32
