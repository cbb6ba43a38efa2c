#include "signing/distinct_files.h"

#include <optional>

namespace vellumor {

DistinctFiles TellFilesApart(const std::vector<Text>& wholePaths, FileIdentity& identity) {
    DistinctFiles distinct;
    // The first spelling of each file whose identity could be read, by volume and id.
    std::map<FileKey, Text> byIdentity;
    for (const Text& path : wholePaths) {
        if (distinct.firstSpelling.count(path)) continue;
        if (const std::optional<FileStamp> stamp = identity.Stamp(path)) {
            const auto [known, added] = byIdentity.emplace(stamp->Key(), path);
            if (!added) {
                distinct.firstSpelling.emplace(path, known->second);
                continue;
            }
        }
        distinct.files.push_back(path);
        distinct.firstSpelling.emplace(path, path);
    }
    return distinct;
}

}  // namespace vellumor
