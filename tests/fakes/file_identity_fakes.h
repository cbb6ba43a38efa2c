#pragma once
// Files as the program's trust check sees them: a current folder for relative paths, and
// for each file its content and a write counter that stands in for its time stamp.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/file_identity.h"

namespace vellumor::testing {

class FakeFileIdentity : public FileIdentity {
  public:
    struct File {
        std::string content;
        uint64_t writes = 1;
    };
    std::map<Text, File> files;  // by full path
    std::set<Text> unreadable;   // stamped, but reading the content fails
    Text currentFolder = u"C:\\work\\";
    int stamps = 0;
    int digests = 0;

    // What Sha256 answers for this content: its bytes in hex, so a test can tell which
    // content a digest stands for (the real one is the SHA-256, 64 hex digits).
    static Text DigestOf(const std::string& content) {
        static constexpr char kHex[] = "0123456789abcdef";
        Text hex;
        for (unsigned char byte : content) {
            hex += static_cast<char16_t>(kHex[byte >> 4]);
            hex += static_cast<char16_t>(kHex[byte & 15]);
        }
        return hex;
    }

    // New content, as a program writing the file would leave it: the stamp changes.
    void Write(const Text& path, std::string content) {
        File& file = files[path];
        file.content = std::move(content);
        ++file.writes;
    }

    Text FullPath(const Text& path) override {
        const bool absolute = path.starts_with(u"\\\\") || (path.size() > 2 && path[1] == u':');
        return absolute ? path : currentFolder + path;
    }

    std::optional<FileStamp> Stamp(const Text& path) override {
        ++stamps;
        auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return FileStamp{found->second.content.size(), found->second.writes, 1, 1};
    }

    FileDigest Sha256(const Text& path) override {
        ++digests;
        auto found = files.find(path);
        if (found == files.end() || unreadable.count(path)) return {Status::Error(u"cannot read"), {}};
        return {Status::Ok(), DigestOf(found->second.content)};
    }
};

}  // namespace vellumor::testing
