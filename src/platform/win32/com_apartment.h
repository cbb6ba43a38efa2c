#pragma once
// COM for the thread that shows the windows, entered at its first use instead of at
// start-up: only the file dialogs and the shell need it, and entering it loads ole32 and
// the libraries behind it, which a start that opens neither should not wait for.

namespace vellumor::win32 {

// Enters a single-threaded apartment on the calling thread the first time it is called, and
// leaves it when the process ends (after every window and COM object is gone). Call it on
// the thread that shows the windows only: any other thread gets false. True when COM can be
// used on the calling thread, also when it was entered already by someone else.
bool EnterComApartment();

}  // namespace vellumor::win32
