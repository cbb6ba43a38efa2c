// A stand-in for SignTool in tests: it appends the raw command line it was started with to
// a record file, so that a test sees exactly what reached SignTool after the shell, cmd.exe
// and the batch file had their turn, and exits with a code the test chose.
//
//   VELLUMOR_FAKE_SIGNTOOL_RECORD  the record file; one UTF-8 line per call
//   VELLUMOR_FAKE_SIGNTOOL_EXITS   exit codes for the first, second, ... call, comma
//                                  separated ("1,0": fail once, then succeed); 0 after that
#include <windows.h>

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

int ExitCodeForCall(const std::wstring& codes, int call) {
    size_t start = 0;
    for (int i = 0; start <= codes.size(); ++i) {
        size_t end = codes.find(L',', start);
        if (end == std::wstring::npos) end = codes.size();
        if (i == call) return std::wcstol(codes.substr(start, end - start).c_str(), nullptr, 10);
        start = end + 1;
    }
    return 0;
}

}  // namespace

int main() {
    const std::wstring record = Environment(L"VELLUMOR_FAKE_SIGNTOOL_RECORD");
    const std::wstring codes = Environment(L"VELLUMOR_FAKE_SIGNTOOL_EXITS");
    const int call = record.empty() ? 0 : EarlierCalls(record);
    const int code = codes.empty() ? 0 : ExitCodeForCall(codes, call);

    if (!record.empty()) {
        // Appending in one write keeps lines whole when several copies run at once.
        HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 99;
        const std::string line = Utf8(GetCommandLineW()) + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    std::printf("fake SignTool: call %d, exit code %d\n", call + 1, code);
    return code;
}
