// Paths, files and per-user settings for end-to-end tests.

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "driver/driver.h"

#ifndef VELLUMOR_BUILD_DIR
#error "VELLUMOR_BUILD_DIR must name the build folder (a Linux path)"
#endif
#ifndef VELLUMOR_SOURCE_DIR
#error "VELLUMOR_SOURCE_DIR must name the source folder (a Linux path)"
#endif

namespace vellumor::e2e {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Tarnwick\\Vellumor";

// Deletes a folder and everything in it; what cannot be deleted (a file a stray process
// still holds) stays, since a test's result must not depend on its clean-up.
void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring SystemMessage(LONG code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

// An open registry key, closed when it goes.
class RegistryKey {
  public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* Receive() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

}  // namespace

DriverError::DriverError(const std::wstring& message) : std::runtime_error(ToUtf8(message)) {}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

std::wstring FromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::wstring WindowsPathOf(std::string_view linuxPath) {
    std::wstring path = L"Z:" + FromUtf8(linuxPath);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring BuildDir() { return WindowsPathOf(VELLUMOR_BUILD_DIR); }

std::wstring SourceDir() { return WindowsPathOf(VELLUMOR_SOURCE_DIR); }

std::wstring ToolPath(std::wstring_view exeName) { return BuildDir() + L"\\tools\\" + std::wstring(exeName); }

std::wstring ArtifactPath(std::wstring_view name) {
    std::wstring folder = BuildDir() + L"\\artifacts";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + std::wstring(name);
}

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    std::wstring base(MAX_PATH + 1, L'\0');
    base.resize(GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
    if (base.empty())
        throw DriverError(L"GetTempPathW failed: " + SystemMessage(static_cast<LONG>(GetLastError())));
    if (base.back() != L'\\') base += L'\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = base + L"vellumor-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter++);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw DriverError(L"cannot create a temporary folder under " + base);
}

TempFolder::~TempFolder() { DeleteTree(path_); }

std::wstring TempFolder::PathOf(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

std::wstring TempFolder::WriteFile(std::wstring_view name, std::string_view bytes) const {
    std::wstring path = PathOf(name);
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw DriverError(L"cannot create " + path + L": " +
                          SystemMessage(static_cast<LONG>(GetLastError())));
    }
    DWORD written = 0;
    BOOL ok =
        bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) throw DriverError(L"cannot write " + path);
    return path;
}

std::wstring TempFolder::CopyIn(const std::wstring& source, std::wstring_view name) const {
    std::wstring path = PathOf(name);
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE)) {
        throw DriverError(L"cannot copy " + source + L" to " + path + L": " +
                          SystemMessage(static_cast<LONG>(GetLastError())));
    }
    return path;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProjectText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

size_t CountLines(const std::string& bytes) {
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::vector<std::wstring> WideLinesOf(const std::string& bytes) {
    std::vector<std::wstring> lines;
    for (const std::string& line : LinesOf(bytes)) lines.push_back(FromUtf8(line));
    return lines;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    // Shared with writers and deleters: the file may still be open in the program that writes it.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

namespace {

// What a file held when a wait for it ran out: its size, its number of lines and its end.
std::string DescribeContent(const std::optional<std::string>& bytes, bool exists) {
    if (!bytes) return exists ? "the file could not be read" : "the file does not exist";
    if (bytes->empty()) return "the file is empty";
    constexpr size_t kShown = 400;
    std::string end = bytes->size() > kShown ? "..." + bytes->substr(bytes->size() - kShown) : *bytes;
    for (char& c : end) {
        if (c == '\r' || c == '\n') c = '|';
    }
    return "the file holds " + std::to_string(bytes->size()) + " bytes in " +
           std::to_string(CountLines(*bytes)) + " lines (each shown ending in |): " + end;
}

}  // namespace

std::string WaitForFile(const std::wstring& path, const std::function<bool(const std::string&)>& ready,
                        Duration timeout) {
    std::optional<std::string> last;
    WaitUntil(
        [&] {
            last = ReadFileBytes(path);
            return last && (!ready || ready(*last));
        },
        "the file " + ToUtf8(path) + (ready ? " to hold what the test waits for" : " to appear"), timeout,
        [&] { return DescribeContent(last, FileExists(path)); });
    return *last;
}

std::string WaitForSignToolCalls(const std::wstring& record, const std::vector<std::wstring>& files,
                                 Duration timeout) {
    std::optional<std::string> last;
    auto unnamed = [&] {
        std::vector<std::wstring> missing;
        for (const std::wstring& file : files) {
            if (!last || last->find("\"" + ToUtf8(file) + "\"") == std::string::npos) missing.push_back(file);
        }
        return missing;
    };
    WaitUntil(
        [&] {
            last = ReadFileBytes(record);
            return last && unnamed().empty();
        },
        "SignTool calls naming all " + std::to_string(files.size()) + " files in " + ToUtf8(record), timeout,
        [&] {
            const std::vector<std::wstring> missing = unnamed();
            std::string text = (last ? std::to_string(CountLines(*last)) : std::string("no")) +
                               " calls recorded; named by no call: " + std::to_string(missing.size()) +
                               " of " + std::to_string(files.size()) + " files:";
            for (const std::wstring& file : missing) text += " \"" + ToUtf8(file) + "\"";
            return text;
        });
    return *last;
}

void ClearSettings() {
    LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnwick");
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
        throw DriverError(L"cannot delete HKCU\\Software\\Tarnwick: " + SystemMessage(result));
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tarnwick");
    if (SettingsKeyExists()) throw DriverError("HKCU\\Software\\Tarnwick still exists after deleting it");
}

std::optional<std::wstring> ReadSetting(const std::wstring& name) {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw DriverError(L"the setting " + name + L" is not a string (type " + std::to_wstring(type) + L")");
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(size / sizeof(wchar_t));
    if (size_t nul = value.find(L'\0'); nul != std::wstring::npos) value.resize(nul);
    return value;
}

void WriteSetting(const std::wstring& name, const std::wstring& value) {
    RegistryKey key;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  key.Receive(), nullptr);
    if (result == ERROR_SUCCESS) {
        result =
            RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    if (result != ERROR_SUCCESS)
        throw DriverError(L"cannot write the setting " + name + L": " + SystemMessage(result));
}

namespace {

// The SHA-256 of the bytes as lower-case hex, through the system's own hash.
std::wstring Sha256Hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32] = {};
    const bool hashed =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
        BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!hashed) throw DriverError("the system cannot compute a SHA-256");
    std::wstring hex;
    for (unsigned char byte : digest) {
        hex += L"0123456789abcdef"[byte >> 4];
        hex += L"0123456789abcdef"[byte & 15];
    }
    return hex;
}

}  // namespace

void TrustProgram(const std::wstring& path) {
    const std::optional<std::string> content = ReadFileBytes(path);
    if (!content) throw DriverError(L"cannot read the program to trust: " + path);
    const std::wstring digest = Sha256Hex(*content);
    RegistryKey key;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwick\\Vellumor\\Trusted Programs", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr);
    if (result == ERROR_SUCCESS) {
        result =
            RegSetValueExW(key.Get(), path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(digest.c_str()),
                           static_cast<DWORD>((digest.size() + 1) * sizeof(wchar_t)));
    }
    if (result != ERROR_SUCCESS) throw DriverError(L"cannot trust " + path + L": " + SystemMessage(result));
}

bool SettingsKeyExists(const std::wstring& subkey) {
    RegistryKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

void WaitUntil(const std::function<bool()>& done, const std::string& what, Duration timeout,
               const std::function<std::string()>& seen) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::string message =
                "timed out after " + std::to_string(timeout.count()) + " ms waiting for " + what;
            if (seen) message += "; " + seen();
            const std::string programs = DescribeRunningPrograms();
            if (!programs.empty()) message += "; " + programs;
            throw DriverError(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vellumor::e2e
