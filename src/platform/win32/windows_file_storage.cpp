#include "platform/win32/windows_file_storage.h"

#include <algorithm>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

// ReadFile and WriteFile move at most a DWORD at a time; a gigabyte per call keeps well
// inside that.
constexpr size_t kChunk = size_t{1} << 30;

Status WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastError();
        if (written == 0) return Status::Error(ErrorText(ERROR_WRITE_FAULT));
        bytes.remove_prefix(written);
    }
    return Status::Ok();
}

// A name beside the target that no other file has yet: the target's own name plus a
// suffix, so it lands in the same folder (and on the same volume) whatever form the
// path has.
UniqueKernelHandle CreateTemporaryBeside(const Text& path, Text& temporaryPath) {
    static unsigned counter = 0;
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long unique = static_cast<unsigned long long>(ticks.QuadPart) * 31 +
                                    GetCurrentProcessId() + static_cast<unsigned long long>(++counter) * 7919;
        temporaryPath = path + u".~" + Utf8ToText(std::to_string(unique % 100000000ull)) + u".tmp";
        UniqueKernelHandle file(CreateFileW(Wide(temporaryPath), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid() || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) {
            return file;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return UniqueKernelHandle(INVALID_HANDLE_VALUE);
}

// The attributes a saved project keeps from the file it replaces. Read-only is refused
// before; the others describe the content, which is new.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct ExistingTarget {
    Status status = Status::Ok();
    Text finalPath;  // empty when there is no file yet
    DWORD attributes = 0;
};

// The file a save replaces: where the path ends up after every symbolic link, so that a
// link stays a link and the file it points to gets the content. A file that another
// program holds open without sharing deletion could not be replaced, and is reported
// here, before anything is written.
ExistingTarget FindExistingTarget(const Text& path) {
    ExistingTarget existing;
    UniqueKernelHandle file(CreateFileW(Wide(path), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        DWORD error = GetLastError();
        // Nothing there yet (or a link to nothing): the save makes the file.
        if (error != ERROR_FILE_NOT_FOUND) existing.status = Status::Error(ErrorText(error));
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        existing.status = LastError();
        return existing;
    }
    existing.attributes = information.dwFileAttributes;
    std::wstring finalPath(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length =
            GetFinalPathNameByHandleW(file.get(), finalPath.data(), static_cast<DWORD>(finalPath.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) break;
        if (length < finalPath.size()) {
            finalPath.resize(length);
            existing.finalPath = FromWide(finalPath);
            return existing;
        }
        finalPath.resize(length);  // the size needed, its terminating NUL included
    }
    // A volume without a DOS name: the path as given still names the file.
    existing.finalPath = path;
    return existing;
}

}  // namespace

FileContent WindowsFileStorage::ReadAll(const Text& path) {
    // Others may read along, but nobody may be writing: a file open for writing elsewhere
    // counts as locked.
    UniqueKernelHandle file(CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return {LastError(), {}};
    // A console, a serial port or a pipe would wait for input that never comes.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return {Status::Error(u"Not an ordinary file"), {}};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return {LastError(), {}};
    FileContent content;
    if (static_cast<unsigned long long>(size.QuadPart) > content.bytes.max_size()) {
        return {Status::Error(ErrorText(ERROR_NOT_ENOUGH_MEMORY)), {}};
    }
    content.bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t filled = 0;
    while (filled < content.bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(content.bytes.size() - filled, kChunk));
        DWORD read = 0;
        if (!ReadFile(file.get(), content.bytes.data() + filled, chunk, &read, nullptr))
            return {LastError(), {}};
        if (read == 0) break;  // shorter than its size said: take what is there
        filled += read;
    }
    content.bytes.resize(filled);
    return content;
}

Status WindowsFileStorage::WriteAtomically(const Text& path, std::string_view bytes) {
    ExistingTarget existing = FindExistingTarget(path);
    if (!existing.status.ok()) return existing.status;
    const Text& target = existing.finalPath.empty() ? path : existing.finalPath;
    // A folder is no project file, and a read-only file is not to be written, though some
    // systems would replace either: both are refused before anything is written.
    if (existing.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        return Status::Error(ErrorText(ERROR_ACCESS_DENIED));
    }

    Text temporaryPath;
    UniqueKernelHandle file = CreateTemporaryBeside(target, temporaryPath);
    if (!file.valid()) return LastError();

    Status status = WriteAll(file.get(), bytes);
    // The content must be on disk before the rename makes it the project file.
    if (status.ok() && !FlushFileBuffers(file.get())) status = LastError();
    if (!file.close() && status.ok()) status = LastError();
    if (status.ok() && !existing.finalPath.empty()) {
        // ReplaceFileW keeps the old file's attributes, security and streams; the attributes
        // also go on the new content first, for systems whose replacement is a plain rename.
        DWORD kept = existing.attributes & kKeptAttributes;
        if (kept != 0) SetFileAttributesW(Wide(temporaryPath), kept);
        if (!ReplaceFileW(Wide(target), Wide(temporaryPath), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr)) {
            status = LastError();
        }
    } else if (status.ok() && !MoveFileExW(Wide(temporaryPath), Wide(target),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        status = LastError();
    }
    // Without a backup name, a failed replacement leaves the old file under its name and
    // the new content under the temporary one.
    if (!status.ok()) DeleteFileW(Wide(temporaryPath));
    return status;
}

}  // namespace vellumor::win32
