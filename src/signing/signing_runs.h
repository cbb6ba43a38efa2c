#pragma once
// How the files of a signing job are handed to the batch file: one command line per file,
// or as few command lines as hold them all, each giving SignTool many files to sign in one
// go (one key session, one PIN request, one console window).

#include <cstddef>
#include <optional>
#include <vector>

#include "core/text.h"
#include "signing/sign_command.h"

namespace vellumor {

struct SigningCommandLines {
    std::vector<Text> lines;  // in the order they are to run
    // A file whose command line would be too long even with no other file on it; when set,
    // lines is empty: nothing of the job may start.
    std::optional<Text> tooLongFile;
};

// One command line per file, in list order.
SigningCommandLines PerFileCommandLines(const Text& batchPath, const Text& prefix,
                                        const std::vector<Text>& files,
                                        std::size_t limit = kCommandProcessorLineLimit);

// The files in list order, split into as few consecutive runs as fit: each line starts the
// batch file once with the prefix followed by the quoted files of its run, one space apart.
SigningCommandLines OneRunCommandLines(const Text& batchPath, const Text& prefix,
                                       const std::vector<Text>& files,
                                       std::size_t limit = kCommandProcessorLineLimit);

}  // namespace vellumor
