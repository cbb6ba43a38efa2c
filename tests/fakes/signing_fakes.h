#pragma once
// Stand-ins for the shell and the clipboard: they record what the signing run asked for
// and answer from a script.

#include <deque>
#include <vector>

#include "core/status.h"
#include "platform/clipboard.h"
#include "platform/command_processor.h"
#include "platform/shell.h"

namespace vellumor::testing {

class FakeShell : public Shell {
  public:
    struct Started {
        Text file;
        Text parameters;
        bool operator==(const Started&) const = default;
    };
    std::vector<Started> started;  // every request, the failed one included
    std::deque<bool> results;      // per request, in order; success when the script runs dry

    bool Open(const Text& file, const Text& parameters) override {
        started.push_back({file, parameters});
        if (results.empty()) return true;
        bool next = results.front();
        results.pop_front();
        return next;
    }
};

class FakeCommandProcessor : public CommandProcessor {
  public:
    std::vector<Text> started;  // every command line, the failed one included
    std::deque<bool> results;   // per start, in order; success when the script runs dry

    bool Start(const Text& commandLine) override {
        started.push_back(commandLine);
        if (results.empty()) return true;
        bool next = results.front();
        results.pop_front();
        return next;
    }
};

class FakeClipboard : public Clipboard {
  public:
    std::vector<Text> written;  // every text asked for, the failed one included
    Status answer = Status::Ok();

    Status SetPrivateText(const Text& text) override {
        written.push_back(text);
        return answer;
    }
};

}  // namespace vellumor::testing
