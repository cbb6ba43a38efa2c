// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "app/application.h"
#include "platform/win32/wide.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    vellumor::Application application(instance, vellumor::win32::FromWide(commandLine));
    if (!application.Create()) return 1;
    return application.Run(showCommand);
}
