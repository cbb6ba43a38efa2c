#pragma once
// Vellumor.com run as a build script runs it. A console program must create no window: on a
// build service's desktop nobody would see it, let alone close it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"

namespace vellumor::e2e {

// A command-line argument in double quotes (the tests' paths hold none).
inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

inline ConsoleRun RunWindowless(const ConsoleLaunch& launch) {
    ConsoleRun run = RunConsoleProgram(launch);
    EXPECT_TRUE(run.windows.empty()) << "created windows, the first of class " << ToUtf8(run.windows.front());
    return run;
}

// A console test in a folder of its own: Vellumor.com runs there, beside copies of the signed
// test files.
class ConsoleFolderTest : public ::testing::Test {
  protected:
    ConsoleRun Run(const std::wstring& arguments,
                   const std::vector<std::pair<std::wstring, std::wstring>>& environment = {}) {
        ConsoleLaunch launch;
        launch.arguments = arguments;
        launch.workingFolder = folder_.Path();
        launch.environment = environment;
        return RunWindowless(launch);
    }

    // A copy of a signed test file in the test's folder, under a name of its own.
    std::wstring Copy(const wchar_t* signedFile, const std::wstring& name) {
        return folder_.CopyIn(signed_files::Path(signedFile), name);
    }

    TempFolder folder_;
};

}  // namespace vellumor::e2e
