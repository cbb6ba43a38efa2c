#pragma once
// Paths and files shared by the Windows-side tests.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/win32/wide.h"

namespace vellumor::win32::test_files {

// The build's folders are Linux paths; Wine shows the Linux root as drive Z:.
inline Text FromLinux(const char* path) {
    Text text = u"Z:" + Utf8ToText(path);
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
}

// The user's temporary folder, ending with a backslash.
inline Text TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return FromWide(std::wstring_view(buffer, length));
}

// A name part no other folder of this test run has: two fixtures set up within the same
// millisecond must not share a folder.
inline Text UniqueSuffix() {
    static unsigned counter = 0;
    return Utf8ToText(std::to_string(GetTickCount()) + "-" + std::to_string(++counter));
}

inline void SetVariable(const wchar_t* name, const Text& value) {
    SetEnvironmentVariableW(name, Wide(value));
}

// The lines of a UTF-8 text, without their ends.
inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (const Text& line : SplitLines(Utf8ToText(bytes))) lines.push_back(TextToUtf8(line));
    return lines;
}

// The whole file, or nothing when it cannot be opened; it may still be open elsewhere.
inline std::string ReadFileBytes(const Text& path) {
    HANDLE file =
        CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Creates or replaces the file with exactly these bytes; false when it cannot be written.
inline bool WriteFileBytes(const Text& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    CloseHandle(file);
    return whole;
}

// The arguments a program sees in this command line (UTF-8), split by the rules SignTool's C
// runtime follows: the program's name first.
inline std::vector<std::string> Arguments(const std::string& commandLine) {
    std::vector<std::string> result;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(Wide(Utf8ToText(commandLine)), &count);
    if (!arguments) return result;
    for (int i = 0; i < count; ++i) result.push_back(TextToUtf8(FromWide(arguments[i])));
    LocalFree(arguments);
    return result;
}

// Starts a Linux shell command: Wine can start Linux programs, though it cannot wait for
// them. False when none can be started (not under Wine).
inline bool StartLinuxShell(const std::string& command) {
    std::wstring commandLine = ToWide(Utf8ToText("sh -c \"" + command + "\""));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Runs a Linux shell command in `linuxFolder`, which Windows sees as `folder`, and waits up
// to ten seconds for it: the command ends by making the file `doneName`, which is what is
// waited for. True when that file appeared, that is when the command ran and succeeded.
inline bool RunLinuxShell(const std::string& linuxFolder, const Text& folder, const std::string& command,
                          const std::string& doneName) {
    const Text done = folder + Utf8ToText(doneName);
    if (!StartLinuxShell("cd " + linuxFolder + " && " + command + " && touch " + doneName)) return false;
    for (int waited = 0; waited < 100 && GetFileAttributesW(Wide(done)) == INVALID_FILE_ATTRIBUTES;
         ++waited) {
        Sleep(100);
    }
    return GetFileAttributesW(Wide(done)) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace vellumor::win32::test_files
