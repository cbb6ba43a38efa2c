// A stand-in for SignTool in tests: it appends the raw command line it was started with to
// a record file, so that a test sees exactly what reached SignTool after the shell, cmd.exe
// and the batch file had their turn, and exits with a code the test chose.
//
//   VELLUMOR_FAKE_SIGNTOOL_RECORD  the record file; one UTF-8 line per call
//   VELLUMOR_FAKE_SIGNTOOL_EXITS   exit codes for the first, second, ... call, comma
//                                  separated ("1,0": fail once, then succeed); 0 after that
//   VELLUMOR_FAKE_SIGNTOOL_ERRORS  what SignTool says on its error output in each call,
//                                  comma separated like the exit codes: "timestamp" or
//                                  "unreachable" (its two ways of telling that timestamping
//                                  failed), "password" (a wrong PFX password); nothing
//                                  when empty or missing
//   VELLUMOR_FAKE_SIGNTOOL_BUSY    a file that exists while a call is signing; a call that
//                                  finds it there records its line with "(overlapping) " first
//   VELLUMOR_FAKE_SIGNTOOL_MILLISECONDS  how long each call takes; no time at all when missing
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Environment(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// How many calls the record file already holds: one line each.
int EarlierCalls(const std::wstring& record) {
    HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int lines = 0;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; ++i) lines += buffer[i] == '\n';
    }
    CloseHandle(file);
    return lines;
}

// The entry for this call of a comma-separated list; empty past its end.
std::wstring EntryForCall(const std::wstring& list, int call) {
    size_t start = 0;
    for (int i = 0; start <= list.size(); ++i) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos) end = list.size();
        if (i == call) return list.substr(start, end - start);
        start = end + 1;
    }
    return std::wstring();
}

// The file to sign comes last, as SignTool expects it.
std::wstring LastArgument() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::wstring();
    std::wstring last = count > 1 ? arguments[count - 1] : L"";
    LocalFree(arguments);
    return last;
}

// SignTool's own words, each line starting at the beginning of a line as it prints them; the
// file name follows the error in the same line.
void PrintError(const std::wstring& kind) {
    const std::string file = Utf8(LastArgument());
    if (kind == L"timestamp") {
        std::fprintf(stderr, "SignTool Error: An error occurred while attempting to timestamp: %s\n",
                     file.c_str());
    } else if (kind == L"unreachable") {
        std::fprintf(stderr,
                     "SignTool Error: The specified timestamp server either could not be reached or\n"
                     "        returned an invalid response.\n");
    } else if (kind == L"password") {
        std::fprintf(stderr,
                     "SignTool Error: The specified PFX password is not correct.\n"
                     "SignTool Error: An error occurred while attempting to sign: %s\n",
                     file.c_str());
    }
}

}  // namespace

int main() {
    const std::wstring record = Environment(L"VELLUMOR_FAKE_SIGNTOOL_RECORD");
    // Several copies may start at the same moment (one per file). Wine's appending writes are
    // not atomic across processes, and each call's number comes from the lines before it: the
    // count and the append happen under one lock.
    HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\VellumorFakeSignToolRecord");
    if (lock) WaitForSingleObject(lock, INFINITE);
    const int call = record.empty() ? 0 : EarlierCalls(record);
    const int code =
        std::wcstol(EntryForCall(Environment(L"VELLUMOR_FAKE_SIGNTOOL_EXITS"), call).c_str(), nullptr, 10);

    // Held, and gone with the process, while this call signs.
    HANDLE busy = INVALID_HANDLE_VALUE;
    bool overlapping = false;
    if (const std::wstring marker = Environment(L"VELLUMOR_FAKE_SIGNTOOL_BUSY"); !marker.empty()) {
        busy = CreateFileW(marker.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        overlapping = busy == INVALID_HANDLE_VALUE;
    }

    if (!record.empty()) {
        HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 99;
        // cmd.exe leaves the spaces before a redirection at the end of the command line; outside
        // quotes they belong to no argument, so the record leaves them out.
        std::wstring commandLine = GetCommandLineW();
        commandLine.erase(commandLine.find_last_not_of(L" \t") + 1);
        const std::string line = (overlapping ? "(overlapping) " : "") + Utf8(commandLine) + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    Sleep(std::wcstoul(Environment(L"VELLUMOR_FAKE_SIGNTOOL_MILLISECONDS").c_str(), nullptr, 10));
    if (busy != INVALID_HANDLE_VALUE) CloseHandle(busy);
    std::printf("fake SignTool: call %d, exit code %d\n", call + 1, code);
    std::fflush(stdout);
    PrintError(EntryForCall(Environment(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS"), call));
    return code;
}
