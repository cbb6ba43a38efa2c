#pragma once
// A model of how a signing command line is read on Windows, for tests that check the
// quoting: first cmd.exe reads its /c line (percent expansion, then quotes and special
// characters), then the batch file hands its parameters on untouched, and SignTool splits
// them with the C runtime's argument rules. The model is stricter than cmd.exe where that
// is cheaper: every %NAME% counts as a defined variable with a hostile value.

#include <optional>
#include <vector>

#include "core/text.h"

namespace vellumor::testing {

// What every defined variable expands to in the model: a double quote among other text,
// the most harmful value a variable could hold.
inline constexpr TextView kExpandedVariable = u"<expanded\">";

// cmd.exe's percent expansion of a /c line: %NAME% and %NAME:...% expand; "%cd:~,%" is the
// empty part of a variable that always exists; where no closing percent sign follows, or
// the name between two percent signs is empty, the first one stays as it is and reading
// goes on at the next character.
inline Text ExpandPercents(TextView line) {
    Text out;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != u'%') {
            out += line[i++];
            continue;
        }
        const std::size_t close = line.find(u'%', i + 1);
        if (close == TextView::npos || close == i + 1) {
            out += u'%';
            ++i;
            continue;
        }
        const TextView name = line.substr(i + 1, close - i - 1);
        if (name != u"cd:~,") out += kExpandedVariable;
        i = close + 1;
    }
    return out;
}

// True when, outside double quotes, the line holds nothing that cmd.exe would read as a
// command separator, redirection, escape or group.
inline bool OnlyPlainTextOutsideQuotes(TextView line) {
    bool quoted = false;
    for (char16_t c : line) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && TextView(u"&|<>^()%!\r\n").find(c) != TextView::npos) {
            return false;
        }
    }
    return !quoted;
}

// The C runtime's argument rules (as SignTool reads its command line): white space
// separates arguments outside quotes; 2n backslashes before a quote give n and the quote
// toggles quoting, 2n+1 give n and a literal quote; other backslashes are literal; inside
// quotes "" is a literal quote. The first argument, the program's path, only honours quotes.
inline std::vector<Text> SplitProgramArguments(TextView line) {
    std::vector<Text> args;
    std::size_t i = 0;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    {
        Text program;
        bool quoted = false;
        for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
            if (line[i] == u'"') {
                quoted = !quoted;
            } else {
                program += line[i];
            }
        }
        args.push_back(program);
    }
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) break;
        Text arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                std::size_t count = 0;
                while (i < line.size() && line[i] == u'\\') ++count, ++i;
                if (i < line.size() && line[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
            } else if (line[i] == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

// What reaches the batch file and then SignTool from a whole cmd.exe command line as the
// signing run builds it: the batch path first, then SignTool's arguments (its own path
// first). Nothing when the line is not of that form or cmd.exe would see more than one
// plain command in it.
inline std::optional<std::vector<Text>> ReadSigningCommandLine(TextView commandLine) {
    constexpr TextView kStart = u"cmd.exe /d /e:ON /v:OFF /s /c \"";
    if (commandLine.substr(0, kStart.size()) != kStart || commandLine.empty() || commandLine.back() != u'"') {
        return std::nullopt;
    }
    // /s: the first and the last quote of the /c text go, the rest stays as it is.
    const Text command =
        ExpandPercents(commandLine.substr(kStart.size(), commandLine.size() - kStart.size() - 1));
    if (!OnlyPlainTextOutsideQuotes(command)) return std::nullopt;
    // The batch file's path, in quotes, then its parameters, which %* hands on whole.
    if (command.empty() || command[0] != u'"') return std::nullopt;
    const std::size_t close = command.find(u'"', 1);
    if (close == Text::npos || close + 1 >= command.size() || command[close + 1] != u' ') return std::nullopt;
    std::vector<Text> read{command.substr(1, close - 1)};
    for (Text& arg : SplitProgramArguments(TextView(command).substr(close + 2)))
        read.push_back(std::move(arg));
    return read;
}

}  // namespace vellumor::testing
