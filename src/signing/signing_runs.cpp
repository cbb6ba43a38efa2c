#include "signing/signing_runs.h"

namespace vellumor {

SigningCommandLines PerFileCommandLines(const Text& batchPath, const Text& prefix,
                                        const std::vector<Text>& files, std::size_t limit) {
    SigningCommandLines result;
    result.lines.reserve(files.size());
    for (const Text& file : files) {
        result.lines.push_back(CommandProcessorLine(batchPath, SignParameters(prefix, file)));
        if (result.lines.back().size() > limit) return {{}, file};
    }
    return result;
}

SigningCommandLines OneRunCommandLines(const Text& batchPath, const Text& prefix,
                                       const std::vector<Text>& files, std::size_t limit) {
    SigningCommandLines result;
    // The line is the batch file's start, the prefix, the files and the closing quote; only
    // the files vary. Filling each run as far as it goes gives the fewest runs, since a run
    // can only end earlier, never hold a file it does not reach.
    const Text empty = CommandProcessorLine(batchPath, prefix);
    const std::size_t head = empty.size() - 1;
    Text line;
    std::size_t filesOnLine = 0;
    auto finishLine = [&] {
        if (filesOnLine == 0) return;
        line += u'"';
        result.lines.push_back(std::move(line));
        line.clear();
        filesOnLine = 0;
    };
    for (const Text& file : files) {
        const Text quoted = QuotedValue(file);
        if (head + quoted.size() + 1 > limit) return {{}, file};
        // One space before every file but the first of a line, one closing quote at the end.
        if (filesOnLine > 0 && line.size() + 1 + quoted.size() + 1 > limit) finishLine();
        if (filesOnLine == 0) {
            line.assign(empty, 0, head);
        } else {
            line += u' ';
        }
        line += quoted;
        ++filesOnLine;
    }
    finishLine();
    return result;
}

}  // namespace vellumor
