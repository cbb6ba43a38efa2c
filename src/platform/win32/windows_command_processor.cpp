#include "platform/win32/windows_command_processor.h"

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

// cmd.exe in the system folder. Named by its full path so that CreateProcessW never searches:
// a search would look in the program's folder and the current folder first.
std::wstring SystemCommandProcessor() {
    const UINT size = GetSystemDirectoryW(nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring folder(size, L'\0');
    const UINT length = GetSystemDirectoryW(folder.data(), size);
    if (length == 0 || length >= size) return std::wstring();
    folder.resize(length);
    return folder + L"\\cmd.exe";
}

// Starts cmd.exe with the command line; the process to wait for, or an invalid handle when
// it could not be started.
UniqueKernelHandle StartCommandProcessor(const Text& commandLine) {
    const std::wstring application = SystemCommandProcessor();
    if (application.empty()) return UniqueKernelHandle();
    // CreateProcessW may write into the command line while it works, so it gets a copy.
    std::wstring writable = ToWide(commandLine);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // No handles are inherited and no folder is given: the batch file runs in the program's
    // current folder, in a console window of its own.
    if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &process)) {
        return UniqueKernelHandle();
    }
    UniqueKernelHandle thread(process.hThread);
    return UniqueKernelHandle(process.hProcess);
}

}  // namespace

WindowsCommandProcessor::WindowsCommandProcessor() : chains_(&StartCommandProcessor) {}

bool WindowsCommandProcessor::Start(const Text& commandLine) {
    // The run does not wait for it: the process goes on without its handle.
    return StartCommandProcessor(commandLine).valid();
}

bool WindowsCommandProcessor::StartOneAfterAnother(std::vector<Text> commandLines,
                                                   std::function<void()> laterFailure, Ended ended) {
    return chains_.Start(std::move(commandLines), std::move(laterFailure), std::move(ended));
}

size_t WindowsCommandProcessor::StartSideBySide(const std::vector<Text>& commandLines, Ended ended) {
    return chains_.StartTogether(commandLines, std::move(ended));
}

}  // namespace vellumor::win32
