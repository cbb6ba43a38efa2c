#pragma once
// Which file a path names at this moment and what it holds: the path made whole, a stamp
// that changes whenever the file is written or replaced, and the SHA-256 of its content.
// Sign Files uses them to tell whether the SignTool it is about to run is still the one it
// checked, or the one the user chose to trust, and which of its list's entries name one file.

#include <cstdint>
#include <optional>

#include "core/status.h"
#include "core/text.h"

namespace vellumor {

// What the file system tells about a file without reading it. Equal stamps are taken to
// mean the same content; any write or a replacement changes one of the parts.
// Which file on disk, however its path is spelled: its volume and its id there.
struct FileKey {
    uint32_t volume = 0;
    uint64_t fileId = 0;
    auto operator<=>(const FileKey&) const = default;
};

struct FileStamp {
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;  // the system's own units; only compared
    uint64_t fileId = 0;         // which file on its volume (a new file behind the name differs)
    uint32_t volume = 0;
    bool operator==(const FileStamp&) const = default;

    // Whether both stamps are of one file, whatever its content: its size and write time change
    // when the file is written (SignTool signing it), its volume and id do not.
    bool SameFile(const FileStamp& other) const { return Key() == other.Key(); }
    FileKey Key() const { return {volume, fileId}; }
};

// A file's SHA-256, or the reason it could not be read.
struct FileDigest {
    Status status = Status::Ok();
    Text sha256;  // 64 lower-case hex digits when status is ok
};

class FileIdentity {
  public:
    virtual ~FileIdentity() = default;

    // The path made absolute against the program's current folder, as the programs it
    // starts see it (they inherit that folder); "." and ".." resolved. The path as given
    // when the system cannot make it whole.
    virtual Text FullPath(const Text& path) = 0;

    // The program's current folder, whole (C:\work, or C:\ at a drive's root), as the
    // programs it starts inherit it.
    virtual Text CurrentFolder() = 0;

    // The stamp of the file the path leads to (through links), or nothing when it cannot
    // be opened or is no file.
    virtual std::optional<FileStamp> Stamp(const Text& path) = 0;

    // The SHA-256 of every byte of the file, read piece by piece so that a large file
    // never sits in memory whole.
    virtual FileDigest Sha256(const Text& path) = 0;
};

}  // namespace vellumor
