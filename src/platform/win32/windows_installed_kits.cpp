#include "platform/win32/windows_installed_kits.h"

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

constexpr wchar_t kInstalledRoots[] = L"SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots";

std::optional<Text> ReadKitsRoot(REGSAM view) {
    UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstalledRoots, 0, KEY_QUERY_VALUE | view, key.put()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<Text> root;
    // The value may change between the two calls; a few tries settle it.
    for (int attempt = 0; attempt < 3 && !root; ++attempt) {
        DWORD bytes = 0;
        // The installer writes plain text; RegGetValueW takes an expandable type only with
        // RRF_NOEXPAND, which would hand back the variables unexpanded.
        const DWORD types = RRF_RT_REG_SZ;
        if (RegGetValueW(key.get(), nullptr, L"KitsRoot10", types, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            break;
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS read =
            RegGetValueW(key.get(), nullptr, L"KitsRoot10", types, nullptr, value.data(), &bytes);
        if (read == ERROR_MORE_DATA) continue;
        if (read != ERROR_SUCCESS) break;
        value.resize(wcsnlen(value.c_str(), value.size()));
        root = FromWide(value);
    }
    return root;
}

// Closes a FindFirstFileExW search.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

std::optional<Text> WindowsInstalledKits::KitsRoot() {
    // The SDK's installer is a 32-bit program, so its key is usually in the 32-bit view; the
    // 64-bit view is asked as well, whichever build of this program is running.
    if (std::optional<Text> root = ReadKitsRoot(KEY_WOW64_32KEY)) return root;
    return ReadKitsRoot(KEY_WOW64_64KEY);
}

std::vector<Text> WindowsInstalledKits::FolderNames(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAW found{};
    FindHandle search(FindFirstFileExW(Wide(folder + u"*"), FindExInfoBasic, &found,
                                       FindExSearchLimitToDirectories, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (search.get() == INVALID_HANDLE_VALUE) return names;
    do {
        // The limit to folders is only a hint to the file system.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        names.push_back(FromWide(name));
    } while (FindNextFileW(search.get(), &found));
    return names;
}

MachineArchitecture WindowsInstalledKits::NativeArchitecture() {
    // IsWow64Process2 (Windows 10 1511 and later) sees through every emulation, an x64
    // program on ARM64 included; older systems know only GetNativeSystemInfo.
    using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    USHORT processMachine = 0;
    USHORT nativeMachine = 0;
    if (isWow64Process2 && isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine)) {
        switch (nativeMachine) {
            case IMAGE_FILE_MACHINE_AMD64:
                return MachineArchitecture::X64;
            case IMAGE_FILE_MACHINE_I386:
                return MachineArchitecture::X86;
            case IMAGE_FILE_MACHINE_ARM64:
                return MachineArchitecture::Arm64;
            default:
                return MachineArchitecture::Other;
        }
    }
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            return MachineArchitecture::X64;
        case PROCESSOR_ARCHITECTURE_INTEL:
            return MachineArchitecture::X86;
        case PROCESSOR_ARCHITECTURE_ARM64:
            return MachineArchitecture::Arm64;
        default:
            return MachineArchitecture::Other;
    }
}

}  // namespace vellumor::win32
