#include "platform/win32/windows_folder_listing.h"

#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

// As much as one call of the system's own large-fetch listing asks for.
constexpr DWORD kBlockBytes = 64 * 1024;

// A folder link (symbolic link, junction, mount point): its reparse tag names another place.
// A reparse point that is no link (a cloud file's placeholder folder, say) is the folder
// itself. Some systems tell no tag at all; such a folder is taken for a link.
bool IsFolderLink(DWORD attributes, DWORD reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

void Add(FolderContent& content, std::wstring_view name, DWORD attributes, DWORD reparseTag,
         uint64_t fileId) {
    if (name == L"." || name == L"..") return;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    content.entries.push_back(
        {FromWide(name), folder, folder && IsFolderLink(attributes, reparseTag), fileId});
}

// The listing the system's FindFirstFileExW gives, for a folder whose handle does not list
// (some network file systems): the names without their file ids.
FolderContent ListByName(const Text& folder) {
    FolderContent content;
    WIN32_FIND_DATAW found{};
    // The basic information leaves out the short names, which are neither wanted nor free.
    UniqueFindSearch search(FindFirstFileExW(Wide(OpenablePath(folder + u"*")), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search.valid()) {
        // A drive's root holds neither "." nor "..": when it is empty nothing is found.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return content;
        content.status = LastError();
        return content;
    }
    do {
        Add(content, found.cFileName, found.dwFileAttributes, found.dwReserved0, 0);
    } while (FindNextFileW(search.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        content.status = LastError();
        content.entries.clear();
    }
    return content;
}

// The folder opened for listing: listing rights only, shared with everyone, so that nothing
// another program does in the folder meanwhile is held up; backup semantics open a folder,
// following a link to it. "" is the current folder; "C:" that drive's current folder.
UniqueKernelHandle OpenFolder(const Text& folder) {
    const Text path = OpenablePath(folder.empty() ? Text(u".") : folder);
    return UniqueKernelHandle(CreateFileW(Wide(path), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

FolderContent WindowsFolderListing::List(const Text& folder) {
    FolderContent content;
    UniqueKernelHandle handle = OpenFolder(folder);
    if (!handle.valid()) {
        content.status = LastError();
        return content;
    }
    // The entries with their file ids, block by block; each block is aligned for the records
    // the system writes into it. (The volume is asked for apart, once for a whole tree: under
    // Wine it costs more than the listing.)
    std::vector<LONGLONG> block(kBlockBytes / sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle.get(), kind, block.data(), kBlockBytes)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) break;
            // A file, or a folder whose handle cannot list this way (some network file
            // systems): listed by name, which also words a file's error as the system does.
            if (kind == FileIdBothDirectoryRestartInfo) return ListByName(folder);
            content.status = Status::Error(ErrorText(error));
            content.entries.clear();
            return content;
        }
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const BYTE*>(block.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            // A reparse point's tag stands where the extended attributes' size stands otherwise.
            Add(content, std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)),
                entry->FileAttributes, entry->EaSize, static_cast<uint64_t>(entry->FileId.QuadPart));
            if (entry->NextEntryOffset == 0) break;
            bytes += entry->NextEntryOffset;
        }
    }
    content.identified = true;
    return content;
}

std::optional<uint32_t> WindowsFolderListing::VolumeOf(const Text& folder) {
    UniqueKernelHandle handle = OpenFolder(folder);
    BY_HANDLE_FILE_INFORMATION about{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &about)) return std::nullopt;
    return about.dwVolumeSerialNumber;
}

}  // namespace vellumor::win32
