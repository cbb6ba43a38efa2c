#pragma once

#include "platform/file_storage.h"

namespace vellumor::win32 {

// Project files on disk. Reads refuse anything but an ordinary file (a folder, a device
// or a pipe could block or never end); writes go to a temporary file beside the target,
// which then takes the target's place: ReplaceFileW over an existing file (which keeps its
// attributes, security and streams; a symbolic link is followed to the file it names),
// MoveFileExW for a new one.
class WindowsFileStorage : public FileStorage {
  public:
    FileContent ReadAll(const Text& path) override;
    Status WriteAtomically(const Text& path, std::string_view bytes) override;
};

}  // namespace vellumor::win32
