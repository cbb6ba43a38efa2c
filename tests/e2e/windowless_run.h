#pragma once
// Vellumor.com run as a build script runs it. A console program must create no window: on a
// build service's desktop nobody would see it, let alone close it.

#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"

namespace vellumor::e2e {

// A command-line argument in double quotes (the tests' paths hold none).
inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

inline ConsoleRun RunWindowless(const ConsoleLaunch& launch) {
    ConsoleRun run = RunConsoleProgram(launch);
    EXPECT_TRUE(run.windows.empty()) << "created windows, the first of class " << ToUtf8(run.windows.front());
    return run;
}

}  // namespace vellumor::e2e
