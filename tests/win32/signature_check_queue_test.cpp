// The program's one queue of signature checks: files checked side by side, results back on
// the thread that asked, in order; a shown check gives way to a signing job's; a stop starts no
// further file; a look waits for every check asked before; and a signing job hears that the
// files are free only once no thread is reading one.
#include "platform/win32/signature_check_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dispatch_until.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_signature_checker.h"
#include "signed_files.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_windows::DispatchFor;
using test_windows::DispatchUntil;

// A checker that takes a while for every file and notes whether a check is under way.
class SlowChecker : public SignatureChecker {
  public:
    std::atomic<int> inside{0};
    std::atomic<int> checked{0};

    SignatureCheck Check(const Text& path) override {
        if (path == u"throws") throw std::runtime_error("out of memory");
        ++inside;
        Sleep(40);
        SignatureCheck check;
        check.signedBy = path;
        ++checked;
        --inside;
        return check;
    }
    SignatureCheck ReadSignatures(const Text& path) override { return Check(path); }
    ProgramSignature CheckProgram(const Text& path) override { return {Check(path), false, Text()}; }
    Status ShowCertificate(const std::vector<unsigned char>&, NativeWindow) override { return Status::Ok(); }
};

// Dispatches this thread's messages until the flag is set; says what it waited for when it
// gives up.
::testing::AssertionResult AwaitQueueFlag(const bool& flag, const std::string& what = "the queue's answer") {
    return DispatchUntil([&] { return flag; }, what);
}

std::vector<Text> Files(int count, const char16_t* name) {
    std::vector<Text> files;
    for (int i = 0; i < count; ++i) files.push_back(name + Utf8ToText(std::to_string(i)));
    return files;
}

// How many files the queues of these tests check side by side, whatever the machine.
constexpr size_t kThreads = 4;

class SignatureCheckQueueTest : public ::testing::Test {
  protected:
    SlowChecker checker;
    ThreadMailbox mailbox;
    SignatureCheckQueue queue{checker, mailbox, kThreads};
};

// A checker whose checks wait at a gate the test opens: the test knows which files have
// started and that none has ended. Files named "throws..." throw once through the gate.
class GateChecker : public SignatureChecker {
  public:
    SignatureCheck Check(const Text& path) override {
        std::unique_lock<std::mutex> lock(mutex_);
        started_.push_back(path);
        ++inside_;
        peak_ = std::max(peak_, inside_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --inside_;
        ++ended_;
        changed_.notify_all();
        if (path.starts_with(u"throws")) throw std::runtime_error("out of memory");
        SignatureCheck check;
        check.signedBy = path;
        return check;
    }
    SignatureCheck ReadSignatures(const Text& path) override { return Check(path); }
    ProgramSignature CheckProgram(const Text& path) override { return {Check(path), false, Text()}; }
    Status ShowCertificate(const std::vector<unsigned char>&, NativeWindow) override { return Status::Ok(); }

    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (ten seconds at most) until this many files have started; false when they have not.
    bool AwaitStarted(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= count; });
    }
    std::vector<Text> started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    int inside() {
        std::lock_guard<std::mutex> lock(mutex_);
        return inside_;
    }
    int peak() {
        std::lock_guard<std::mutex> lock(mutex_);
        return peak_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Text> started_;
    int inside_ = 0;
    int peak_ = 0;
    int ended_ = 0;
    bool open_ = false;
};

class GatedQueueTest : public ::testing::Test {
  protected:
    ~GatedQueueTest() override {
        checker.Open();  // whatever a test left waiting ends with it
    }
    GateChecker checker;
    ThreadMailbox mailbox;
    SignatureCheckQueue queue{checker, mailbox, kThreads};
};

std::string Names(const std::vector<Text>& files) {
    std::string names;
    for (const Text& file : files) names += TextToUtf8(file) + " ";
    return names;
}

TEST_F(SignatureCheckQueueTest, AJobsChecksComeBackInOrderOnTheThreadThatAsked) {
    const DWORD caller = GetCurrentThreadId();
    bool done = false;
    std::vector<Text> signers;
    DWORD toldOn = 0;
    queue.Check(
        Files(3, u"a"),
        [&](std::vector<SignatureCheck> checks) {
            for (const SignatureCheck& check : checks) signers.push_back(check.signedBy);
            toldOn = GetCurrentThreadId();
            done = true;
        },
        [](const Text&) {});
    EXPECT_FALSE(done);  // never within the call
    ASSERT_TRUE(AwaitQueueFlag(done, "the checks of three files to come back"));
    EXPECT_EQ(signers, Files(3, u"a"));
    EXPECT_EQ(toldOn, caller);
}

// Sign Files stops the Signatures window's check and starts nothing until the file under way
// has been checked: SignTool never finds a file of its job held by a check.
TEST_F(SignatureCheckQueueTest, FilesAreFreeOnlyOnceTheCheckUnderWayHasLetGo) {
    std::vector<size_t> shown;
    ASSERT_TRUE(queue.Show(Files(50, u"s"), [&](size_t index, SignatureCheck) { shown.push_back(index); }));
    ASSERT_TRUE(DispatchUntil([&] { return checker.checked.load() >= 2; },
                              "the shown check to check two files",
                              [&] { return std::to_string(checker.checked.load()) + " checked"; }));
    ASSERT_GE(checker.checked.load(), 2);
    bool free = false;
    int insideThen = -1;
    queue.WhenFilesFree([&] {
        insideThen = checker.inside.load();
        free = true;
    });
    ASSERT_TRUE(AwaitQueueFlag(free, "the files to be free"));
    EXPECT_EQ(insideThen, 0);
    const int checkedThen = checker.checked.load();
    EXPECT_LT(checkedThen, 50);  // the shown check gave way
    Sleep(200);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(checker.checked.load(), checkedThen);  // and did not go on afterwards
    EXPECT_LE(shown.size(), static_cast<size_t>(checkedThen));
}

// A job's checks wait for the job's checks asked for before them; a shown check asked for
// later waits for them too, and a new shown check replaces the one before. A shown check's own
// files end in any order.
TEST_F(SignatureCheckQueueTest, ChecksRunInTheOrderAsked) {
    std::vector<std::string> order;
    bool done = false;
    size_t shown = 0;
    const auto never = [](const Text&) {};
    queue.Check(
        Files(2, u"first"), [&](std::vector<SignatureCheck>) { order.push_back("first"); }, never);
    queue.Check(
        Files(1, u"second"), [&](std::vector<SignatureCheck>) { order.push_back("second"); }, never);
    ASSERT_TRUE(queue.Show(Files(3, u"old"), [&](size_t, SignatureCheck) { order.push_back("old"); }));
    ASSERT_TRUE(queue.Show(Files(2, u"shown"), [&](size_t index, SignatureCheck check) {
        EXPECT_EQ(check.signedBy, Files(2, u"shown").at(index));
        order.push_back(TextToUtf8(check.signedBy));
        done = ++shown == 2;
    }));
    ASSERT_TRUE(AwaitQueueFlag(done));
    std::sort(order.begin() + 2, order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "shown0", "shown1"}));
}

// Whatever throws on the checks' thread is told to whoever waits for it, on the thread that
// asked, instead of its result; the queue goes on with the next request.
TEST_F(SignatureCheckQueueTest, ARequestThatThrowsIsToldAsFailedAndTheQueueGoesOn) {
    std::vector<std::string> told;
    bool done = false;
    queue.Check(
        {u"a", u"throws", u"b"}, [&](std::vector<SignatureCheck>) { told.push_back("checked"); },
        [&](const Text& reason) { told.push_back("failed: " + TextToUtf8(reason)); });
    queue.Look([] { throw std::bad_alloc(); }, [&] { told.push_back("looked"); },
               [&](const Text&) { told.push_back("look failed"); });
    queue.Check(
        {u"c"},
        [&](std::vector<SignatureCheck> checks) {
            told.push_back("then " + TextToUtf8(checks.at(0).signedBy));
            done = true;
        },
        [&](const Text&) { told.push_back("failed"); });
    ASSERT_TRUE(AwaitQueueFlag(done)) << "waited for the check after the failed ones";
    EXPECT_EQ(told, (std::vector<std::string>{"failed: The signature check failed: out of memory",
                                              "look failed", "then c"}));
}

// As many files at once as the queue has threads, and a job's checks still in file order
// however the threads end them.
TEST_F(GatedQueueTest, ChecksFilesSideBySideAndHandsAJobItsChecksInFileOrder) {
    bool done = false;
    std::vector<Text> signers;
    queue.Check(
        Files(10, u"f"),
        [&](std::vector<SignatureCheck> checks) {
            for (const SignatureCheck& check : checks) signers.push_back(check.signedBy);
            done = true;
        },
        [](const Text&) {});
    ASSERT_TRUE(checker.AwaitStarted(kThreads)) << "started: " << Names(checker.started());
    DispatchFor(100);
    // The first files of the list, all at once, and no more than there are threads.
    EXPECT_EQ(checker.inside(), static_cast<int>(kThreads));
    std::vector<Text> first = checker.started();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<Text>{u"f0", u"f1", u"f2", u"f3"}));
    EXPECT_FALSE(done);
    checker.Open();
    ASSERT_TRUE(AwaitQueueFlag(done)) << "waited for the job's checks";
    EXPECT_EQ(signers, Files(10, u"f"));
    EXPECT_EQ(checker.peak(), static_cast<int>(kThreads));
}

// A file that starts once the threads are free of the files before: the shown check's own
// results arrive as each ends, each once.
TEST_F(SignatureCheckQueueTest, AShownCheckHearsEveryFileOnceAsItsCheckEnds) {
    std::multiset<size_t> arrived;
    ASSERT_TRUE(queue.Show(Files(12, u"s"), [&](size_t index, SignatureCheck check) {
        EXPECT_EQ(check.signedBy, Files(12, u"s").at(index));
        arrived.insert(index);
    }));
    ASSERT_TRUE(DispatchUntil([&] { return arrived.size() >= 12; }, "the results of the twelve files",
                              [&] { return std::to_string(arrived.size()) + " arrived"; }));
    std::multiset<size_t> all;
    for (size_t i = 0; i < 12; ++i) all.insert(i);
    EXPECT_EQ(arrived, all);
}

// Closing the window, a new click or Sign Files: the files under way finish, none starts
// after the stop, and nothing of the stopped check is shown, not even the files that were
// under way; the files are free once those have ended.
TEST_F(GatedQueueTest, AStoppedShownCheckStartsNoFileAfterTheStopAndShowsNothingMore) {
    std::vector<size_t> shown;
    ASSERT_TRUE(queue.Show(Files(20, u"s"), [&](size_t index, SignatureCheck) { shown.push_back(index); }));
    ASSERT_TRUE(checker.AwaitStarted(kThreads));
    queue.StopShowing();
    bool free = false;
    int insideThen = -1;
    queue.WhenFilesFree([&] {
        insideThen = checker.inside();
        free = true;
    });
    DispatchFor(100);
    EXPECT_FALSE(free) << "the files under way still hold their files";
    checker.Open();
    ASSERT_TRUE(AwaitQueueFlag(free)) << "waited for the files to be free";
    EXPECT_EQ(insideThen, 0);
    DispatchFor(200);
    EXPECT_EQ(checker.started().size(), kThreads) << Names(checker.started());
    EXPECT_TRUE(shown.empty());
}

// The console's Ctrl+C: its stop is asked before each file, and again before each arrival.
TEST_F(GatedQueueTest, AStoppedCheckOfTheConsoleStartsNoFileAndPrintsNothingAfterTheStop) {
    std::atomic<bool> stop{false};
    std::vector<size_t> arrived;
    queue.CheckEach(
        Files(20, u"c"), [&] { return stop.load(); },
        [&](size_t index, SignatureCheck) { arrived.push_back(index); }, [](const Text&) {});
    ASSERT_TRUE(checker.AwaitStarted(kThreads));
    stop = true;
    checker.Open();
    bool free = false;
    queue.WhenFilesFree([&] { free = true; });
    ASSERT_TRUE(AwaitQueueFlag(free));
    DispatchFor(200);
    EXPECT_EQ(checker.started().size(), kThreads) << Names(checker.started());
    EXPECT_TRUE(arrived.empty());
}

// Sign Files while the window shows a check: no shown file starts once the job has asked, the
// job's files go first, and the job hears its checks in its files' order.
TEST_F(GatedQueueTest, AJobsChecksGoAheadOfAShownCheckThatGivesWay) {
    std::vector<size_t> shown;
    ASSERT_TRUE(queue.Show(Files(20, u"s"), [&](size_t index, SignatureCheck) { shown.push_back(index); }));
    ASSERT_TRUE(checker.AwaitStarted(kThreads));
    bool done = false;
    std::vector<Text> signers;
    queue.Check(
        Files(3, u"job"),
        [&](std::vector<SignatureCheck> checks) {
            for (const SignatureCheck& check : checks) signers.push_back(check.signedBy);
            done = true;
        },
        [](const Text&) {});
    checker.Open();
    ASSERT_TRUE(AwaitQueueFlag(done)) << "waited for the job's checks; started: " << Names(checker.started());
    EXPECT_EQ(signers, Files(3, u"job"));
    DispatchFor(200);
    const std::vector<Text> started = checker.started();
    std::vector<Text> after(started.begin() + kThreads, started.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, Files(3, u"job"));  // no shown file after the job asked
    EXPECT_TRUE(shown.empty());
}

// SignTool's own check runs once everything asked before it has ended, alone: what is asked
// after it waits for it.
TEST_F(SignatureCheckQueueTest, ALookComesAfterEveryCheckAskedBeforeAndBeforeWhatFollows) {
    std::vector<std::string> told;
    int insideAtLook = -1;
    int checkedAtLook = -1;
    bool done = false;
    const auto never = [](const Text&) {};
    queue.Check(
        Files(9, u"before"), [&](std::vector<SignatureCheck>) { told.push_back("before"); }, never);
    queue.Look(
        [&] {
            insideAtLook = checker.inside.load();
            checkedAtLook = checker.checked.load();
            Sleep(100);  // long enough for a file asked after it to start, were it not alone
            if (checker.inside.load() != 0) insideAtLook = checker.inside.load();
        },
        [&] { told.push_back("looked"); }, never);
    queue.Check(
        Files(5, u"after"),
        [&](std::vector<SignatureCheck>) {
            told.push_back("after");
            done = true;
        },
        never);
    ASSERT_TRUE(AwaitQueueFlag(done));
    EXPECT_EQ(told, (std::vector<std::string>{"before", "looked", "after"}));
    EXPECT_EQ(insideAtLook, 0);
    EXPECT_EQ(checkedAtLook, 9);
}

// A file that throws among files checked side by side: its request is told as failed once its
// other files under way have ended, nothing more of it starts or arrives, and the requests
// after it go on.
TEST_F(GatedQueueTest, AFileThatThrowsAmongParallelOnesFailsItsRequestAndTheQueueGoesOn) {
    std::vector<std::string> told;
    bool done = false;
    queue.Check(
        {u"a", u"throws", u"b", u"c", u"d", u"e", u"f", u"g"},
        [&](std::vector<SignatureCheck>) { told.push_back("checked"); },
        [&](const Text& reason) { told.push_back("failed: " + TextToUtf8(reason)); });
    size_t arrived = 0;
    size_t arrivedBeforeFailure = 0;
    queue.CheckEach(
        {u"h", u"i", u"throws too", u"j", u"k", u"l", u"m", u"n"}, [] { return false; },
        [&](size_t, SignatureCheck) { ++arrived; },
        [&](const Text& reason) {
            arrivedBeforeFailure = arrived;
            told.push_back("each failed: " + TextToUtf8(reason));
        });
    queue.Check(
        {u"z"},
        [&](std::vector<SignatureCheck> checks) {
            told.push_back("then " + TextToUtf8(checks.at(0).signedBy));
            done = true;
        },
        [&](const Text&) { told.push_back("failed"); });
    checker.Open();
    ASSERT_TRUE(AwaitQueueFlag(done)) << "waited for the check after the failed ones";
    EXPECT_EQ(told,
              (std::vector<std::string>{"failed: The signature check failed: out of memory",
                                        "each failed: The signature check failed: out of memory", "then z"}));
    DispatchFor(200);
    EXPECT_EQ(arrived, arrivedBeforeFailure);  // nothing of the failed request after its failure
}

// Close, with every thread busy with a file: it waits for those files (and not for the rest),
// and once it has returned nothing runs on the queue's threads and nothing more arrives.
TEST_F(GatedQueueTest, CloseWaitsForTheFilesUnderWayAndNoneAfter) {
    std::vector<size_t> shown;
    bool done = false;
    ASSERT_TRUE(queue.Show(Files(20, u"s"), [&](size_t index, SignatureCheck) { shown.push_back(index); }));
    queue.Check(
        Files(5, u"job"), [&](std::vector<SignatureCheck>) { done = true; }, [](const Text&) {});
    ASSERT_TRUE(checker.AwaitStarted(kThreads));
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        Sleep(300);
        opened = true;
        checker.Open();
    });
    queue.Close();
    EXPECT_TRUE(opened.load()) << "Close returned before the files under way had ended";
    EXPECT_EQ(checker.inside(), 0);
    opener.join();
    DispatchFor(200);
    // Nothing started after the files under way, and nothing of either request is told after
    // the close.
    EXPECT_EQ(checker.started().size(), kThreads) << Names(checker.started());
    EXPECT_FALSE(done);
    EXPECT_TRUE(shown.empty());
    // A closed queue takes nothing more, and the files are free at once.
    bool free = false;
    queue.WhenFilesFree([&] { free = true; });
    EXPECT_TRUE(AwaitQueueFlag(free));
}

// The same for the queue's end, which an owner may reach without Close.
TEST(SignatureCheckQueueEndTest, DestroyingTheQueueWaitsForEveryThreadsFileUnderWay) {
    GateChecker checker;
    ThreadMailbox mailbox;
    std::thread opener;
    {
        SignatureCheckQueue queue(checker, mailbox, kThreads);
        ASSERT_TRUE(queue.Show(Files(20, u"s"), [](size_t, SignatureCheck) {}));
        ASSERT_TRUE(checker.AwaitStarted(kThreads));
        opener = std::thread([&] {
            Sleep(200);
            checker.Open();
        });
    }
    opener.join();
    EXPECT_EQ(checker.inside(), 0);
    EXPECT_EQ(checker.started().size(), kThreads);
}

// The system's own checks side by side over the build's signed files: each file's check is
// what a check alone finds, and once the files are free after a stop, every file checked can
// be opened for writing by nobody else, as SignTool opens it.
TEST(SignatureCheckQueueRealFilesTest, ChecksTheBuildsSignedFilesSideBySideAndLetsThemGo) {
    WindowsSignatureChecker checker;
    ThreadMailbox mailbox;
    SignatureCheckQueue queue(checker, mailbox, kThreads);
    std::vector<Text> files;
    for (const wchar_t* name : {L"signed.exe", L"changed.exe", L"appended.exe", L"timestamped.exe",
                                L"unsigned.exe", L"text.txt", L"empty.exe", L"sha1.exe"}) {
        files.push_back(FromWide(signed_files::Path(name)));
    }
    const std::vector<SignatureCheck> alone = [&] {
        std::vector<SignatureCheck> checks;
        for (const Text& file : files) checks.push_back(checker.Check(file));
        return checks;
    }();
    std::vector<Text> three;
    for (int round = 0; round < 3; ++round) three.insert(three.end(), files.begin(), files.end());
    bool done = false;
    std::vector<SignatureCheck> checked;
    queue.Check(
        three,
        [&](std::vector<SignatureCheck> checks) {
            checked = std::move(checks);
            done = true;
        },
        [](const Text&) {});
    ASSERT_TRUE(AwaitQueueFlag(done));
    ASSERT_EQ(checked.size(), three.size());
    // The same findings, whichever second each check was made in.
    auto apartFromWhen = [](SignatureCheck check, const SignatureCheck& expected) {
        EXPECT_TRUE(check.checkedAt.has_value());
        check.checkedAt = expected.checkedAt;
        return check;
    };
    for (size_t i = 0; i < checked.size(); ++i) {
        EXPECT_EQ(apartFromWhen(checked[i], alone[i % alone.size()]), alone[i % alone.size()]) << i;
    }

    // Copies of a signed program, shown, then Sign Files' wait for the files.
    const Text folder = test_files::TempFolder() + u"Queue " + test_files::UniqueSuffix() + u"\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr));
    std::vector<Text> copies;
    for (int i = 0; i < 40; ++i) {
        copies.push_back(folder + u"copy" + Utf8ToText(std::to_string(i)) + u".exe");
        ASSERT_TRUE(CopyFileW(signed_files::Path(L"signed.exe").c_str(), Wide(copies.back()), FALSE));
    }
    std::vector<size_t> shown;
    ASSERT_TRUE(queue.Show(copies, [&](size_t index, SignatureCheck check) {
        EXPECT_EQ(apartFromWhen(check, alone[0]), alone[0]);
        shown.push_back(index);
    }));
    ASSERT_TRUE(DispatchUntil([&] { return shown.size() >= 2 * kThreads; },
                              "the results of " + std::to_string(2 * kThreads) + " copies",
                              [&] { return std::to_string(shown.size()) + " shown"; }));
    std::vector<std::string> held;
    bool free = false;
    queue.WhenFilesFree([&] {
        // SignTool's own open of each file: write access, shared with nobody.
        for (const Text& copy : copies) {
            HANDLE file =
                CreateFileW(Wide(copy), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                held.push_back(TextToUtf8(copy) + " (" + std::to_string(GetLastError()) + ")");
            } else {
                CloseHandle(file);
            }
        }
        free = true;
    });
    ASSERT_TRUE(AwaitQueueFlag(free));
    EXPECT_TRUE(held.empty()) << "held: " << held.front();
    EXPECT_GE(shown.size(), 2 * kThreads);
    for (const Text& copy : copies) DeleteFileW(Wide(copy));
    RemoveDirectoryW(Wide(folder));
}

}  // namespace
}  // namespace vellumor::win32
