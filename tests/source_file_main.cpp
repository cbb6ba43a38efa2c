// The main of a test program built from several test files: with --file=NAME it runs only
// the tests written in the source file NAME (for example "windows_shell_test.cpp"), so
// that each file stays a CTest entry of its own while the files share one link. Without
// --file it runs every test of the program, or those --gtest_filter names; GoogleTest's
// sharding applies in both cases.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string_view FileNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "Suite.Test:Suite.Other..." for every test written in the file; empty when there is none.
std::string FilterForFile(std::string_view file) {
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (FileNameOf(test.file()) != file) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(suite.name()) + "." + test.name();
        }
    }
    return filter;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view kFileFlag = "--file=";
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.substr(0, kFileFlag.size()) != kFileFlag) {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
        std::string_view file = argument.substr(kFileFlag.size());
        std::string chosen = FilterForFile(file);
        // A file whose tests are missing from the program must not pass by running nothing.
        if (chosen.empty()) {
            std::fprintf(stderr, "no tests of %.*s in this program\n", static_cast<int>(file.size()),
                         file.data());
            return 1;
        }
        if (GTEST_FLAG_GET(filter) != "*") {
            std::fprintf(stderr, "give either --file or --gtest_filter\n");
            return 2;
        }
        GTEST_FLAG_SET(filter, chosen);
    }
    return RUN_ALL_TESTS();
}
