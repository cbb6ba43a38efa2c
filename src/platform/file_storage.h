#pragma once

#include <string>
#include <string_view>

#include "core/status.h"

namespace vellumor {

// The whole content of a file, or the reason it could not be read.
struct FileContent {
    Status status = Status::Ok();
    std::string bytes;
};

class FileStorage {
  public:
    virtual ~FileStorage() = default;

    // Reads every byte of an ordinary file. A folder, a device, a file that another
    // process holds locked or one that cannot be read fails with the system's reason.
    virtual FileContent ReadAll(const Text& path) = 0;

    // Replaces the file's content with these bytes without ever leaving it half written:
    // the bytes go to a temporary file in the same folder, which replaces the target only
    // once it is complete. On failure the target keeps its previous content (or stays
    // missing) and no temporary file is left behind.
    virtual Status WriteAtomically(const Text& path, std::string_view bytes) = 0;
};

}  // namespace vellumor
