#include "core/command_line.h"

namespace vellumor {

namespace {

constexpr char16_t kQuote = u'"';

bool IsSeparator(char16_t unit) { return unit <= u' '; }

}  // namespace

std::vector<Text> SplitCommandLine(TextView argumentsText) {
    std::vector<Text> arguments;
    size_t at = 0;
    const size_t end = argumentsText.size();
    for (;;) {
        // Separators and empty quote pairs before an argument are skipped alike.
        for (;;) {
            while (at < end && IsSeparator(argumentsText[at])) ++at;
            if (at + 1 < end && argumentsText[at] == kQuote && argumentsText[at + 1] == kQuote) {
                at += 2;
                continue;
            }
            break;
        }
        if (at == end) break;

        Text argument;
        while (at < end && !IsSeparator(argumentsText[at])) {
            if (argumentsText[at] == kQuote) {
                ++at;
                while (at < end && argumentsText[at] != kQuote) argument += argumentsText[at++];
                if (at < end) ++at;  // the closing quote
            } else {
                argument += argumentsText[at++];
            }
        }
        // A lone quote at the very end opens an argument with nothing in it; like an empty
        // pair, it is no argument.
        if (!argument.empty()) arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<Text> CommandLineArguments(TextView commandLine) {
    std::vector<Text> arguments = SplitCommandLine(commandLine);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace vellumor
