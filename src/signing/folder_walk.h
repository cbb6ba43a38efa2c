#pragma once
// Every file below a folder, in every subfolder, in path order: the order of the whole paths
// compared ignoring ASCII case, so that "dist\a.exe" comes before "dist\a\b.exe" and
// "dist\B.exe" between "dist\a.exe" and "dist\c.exe". A folder link inside the tree (a
// symbolic link or a junction) is not gone into: it could lead anywhere, even back up.

#include <functional>
#include <optional>

#include "core/status.h"
#include "core/text.h"
#include "platform/file_identity.h"
#include "platform/folder_listing.h"

namespace vellumor {

struct WalkedFile {
    Text path;                   // the folder as given, followed by the path below it ("dist\" + "sub\a.exe")
    Text relative;               // the path below the folder, parts joined by "\"
    std::optional<FileKey> key;  // when the listing tells the file's identity
};

struct FolderWalkCalls {
    // Each file, in path order; false stops the walk.
    std::function<bool(const WalkedFile& file)> file;
    // A folder below the given one that cannot be read, with the system's reason; the walk
    // goes on without it. The given folder's own failure is the walk's result instead.
    std::function<void(const Text& folder, const Status& reason)> unreadable;
    // Whether the walk goes into the subfolder at this relative path ("sub\deeper"); every
    // folder when not given.
    std::function<bool(const Text& relative)> enter;
};

// The folder as a path's folder part: ending with a separator, a drive alone or empty (see
// FolderListing::List). The given folder's status: an error when it cannot be read.
Status WalkFolder(const Text& folder, FolderListing& listing, const FolderWalkCalls& calls);

// A folder's path as the folder part of the paths below it: "dist" becomes "dist\"; "dist\",
// "out/", "C:" and "" stay as they are.
Text AsFolderPart(const Text& folder);

}  // namespace vellumor
