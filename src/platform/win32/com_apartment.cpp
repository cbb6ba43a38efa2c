#include "platform/win32/com_apartment.h"

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

namespace vellumor::win32 {

namespace {

// One apartment for the process's window thread, left at the process's end.
class Apartment {
  public:
    Apartment()
        : thread_(GetCurrentThreadId()),
          entered_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~Apartment() {
        if (SUCCEEDED(entered_)) CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    bool UsableOn(DWORD thread) const {
        // A thread that someone made multithreaded first still has COM: the dialogs that
        // need a single-threaded one fail to be created and the caller falls back.
        return thread == thread_ && (SUCCEEDED(entered_) || entered_ == RPC_E_CHANGED_MODE);
    }

  private:
    DWORD thread_;
    HRESULT entered_;
};

}  // namespace

bool EnterComApartment() {
    static const Apartment apartment;
    return apartment.UsableOn(GetCurrentThreadId());
}

}  // namespace vellumor::win32
