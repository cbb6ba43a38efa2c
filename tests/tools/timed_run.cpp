// A run that takes a while, for tests of runs started one after another: it appends
// "start NAME" to a record file, waits, then appends "end NAME" and exits with the code
// given (0 without one). Two runs that overlapped leave their lines interleaved.
//
//   timed_run.exe RECORD NAME MILLISECONDS [EXIT-CODE]
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

bool Append(const char* record, const std::string& line) {
    HANDLE file = CreateFileA(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // One write per line keeps lines whole when several copies append at once.
    const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::string name = argv[2];
    if (!Append(argv[1], "start " + name + "\n")) return 3;
    Sleep(static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
    if (!Append(argv[1], "end " + name + "\n")) return 3;
    return argc == 5 ? static_cast<int>(std::strtoul(argv[4], nullptr, 10)) : 0;
}
