#include "platform/win32/console_signtool.h"

#include <string>
#include <utility>

#include "platform/win32/patient_start.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

// What one SignTool process wrote to its two streams, each read on a thread of its own, line
// by line, and passed on to the same stream of this program as it comes.
struct ConsoleSignTool::Output {
    std::mutex mutex;        // guards streams
    std::string streams[2];  // standard output and standard error, each as it came
    std::vector<UniqueKernelHandle> readers;

    struct Reading {
        std::shared_ptr<Output> output;
        UniqueKernelHandle pipe;
        HANDLE target;  // this program's own stream; not owned
        size_t stream;  // its index in streams
    };

    static void PassOn(HANDLE target, const char* bytes, size_t size) {
        if (size == 0 || !target || target == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(target, bytes, static_cast<DWORD>(size), &written, nullptr);
    }

    static DWORD WINAPI Read(void* parameter) {
        std::unique_ptr<Reading> reading(static_cast<Reading*>(parameter));
        // Whole lines, each in one write: where this program's two streams reach one place (a
        // build log), a line of one never breaks up a line of the other.
        std::string unended;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(reading->pipe.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
            {
                std::lock_guard<std::mutex> lock(reading->output->mutex);
                reading->output->streams[reading->stream].append(buffer, read);
            }
            unended.append(buffer, read);
            size_t start = 0;
            for (size_t end = unended.find('\n'); end != std::string::npos; end = unended.find('\n', start)) {
                PassOn(reading->target, unended.data() + start, end + 1 - start);
                start = end + 1;
            }
            unended.erase(0, start);
        }
        PassOn(reading->target, unended.data(), unended.size());  // a last line without an end
        return 0;
    }

    // Starts the thread that reads the pipe of SignTool's stream `index` (0 its standard output,
    // 1 its standard error) into this program's `stream`; false when none could be made. Each
    // of SignTool's streams is kept apart by where it came from, wherever it is passed on.
    bool ReadInto(const std::shared_ptr<Output>& self, UniqueKernelHandle pipe, size_t index, DWORD stream) {
        auto reading = std::make_unique<Reading>(Reading{self, std::move(pipe), GetStdHandle(stream), index});
        UniqueKernelHandle thread(CreateThread(nullptr, 0, &Output::Read, reading.get(), 0, nullptr));
        if (!thread.valid()) return false;
        reading.release();  // the thread owns it now
        readers.push_back(std::move(thread));
        return true;
    }

    // Waits until both streams are read to their end (they end with the process); what each
    // held.
    std::pair<std::string, std::string> Finished() {
        for (const UniqueKernelHandle& reader : readers) WaitForSingleObject(reader.get(), 10000);
        std::lock_guard<std::mutex> lock(mutex);
        return {streams[0], streams[1]};
    }
};

namespace {

// The program the line starts: its first value, between double quotes.
std::wstring ProgramOf(const Text& commandLine) {
    if (commandLine.empty() || commandLine[0] != u'"') return std::wstring();
    const size_t close = commandLine.find(u'"', 1);
    if (close == Text::npos) return std::wstring();
    return ToWide(TextView(commandLine).substr(1, close - 1));
}

// A pipe whose writing end a child inherits.
bool MakePipe(UniqueKernelHandle& reading, UniqueKernelHandle& writing) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) return false;
    reading.reset(read);
    writing.reset(write);
    return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != FALSE;
}

}  // namespace

ConsoleSignTool::ConsoleSignTool(ThreadMailbox& mailbox, StopRequest& stop, ConsoleOutput& output,
                                 ExitCodeRule exitCodeOf)
    : stop_(stop),
      output_(output),
      exitCodeOf_(exitCodeOf),
      chains_([this](const Text& line, const Environment&) { return StartSignTool(line); }, mailbox) {}

ConsoleSignTool::~ConsoleSignTool() = default;

void ConsoleSignTool::HeadRuns(std::vector<RunHeading> headings) {
    std::lock_guard<std::mutex> lock(mutex_);
    headings_.clear();
    for (RunHeading& heading : headings) headings_[heading.commandLine].push_back(std::move(heading.lines));
}

void ConsoleSignTool::WriteHeading(const Text& commandLine) {
    std::vector<Text> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = headings_.find(commandLine);
        if (found == headings_.end()) return;
        lines = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty()) headings_.erase(found);
    }
    // Through the program's own output, which shows every file name as it is on a console.
    const ConsoleStream stream = outputToError_ ? ConsoleStream::Error : ConsoleStream::Output;
    for (const Text& line : lines) output_.WriteLine(stream, line);
}

UniqueKernelHandle ConsoleSignTool::StartSignTool(const Text& commandLine) {
    // After Ctrl+C nothing more starts; what runs ends by itself.
    if (stop_.Requested()) return UniqueKernelHandle();
    const std::wstring program = ProgramOf(commandLine);
    if (program.empty()) return UniqueKernelHandle();
    // Before anything of SignTool's can come: its lines then read below what it was given.
    WriteHeading(commandLine);
    UniqueKernelHandle outputRead, outputWrite, errorRead, errorWrite;
    if (!MakePipe(outputRead, outputWrite) || !MakePipe(errorRead, errorWrite)) return UniqueKernelHandle();
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueKernelHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!input.valid()) return UniqueKernelHandle();

    // SignTool inherits these three handles and no other of this program's.
    HANDLE inherited[] = {input.get(), outputWrite.get(), errorWrite.get()};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return UniqueKernelHandle();
    const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr) != FALSE;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = outputWrite.get();
    startup.StartupInfo.hStdError = errorWrite.get();
    startup.lpAttributeList = listed ? list : nullptr;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessPatiently([&] {
        // CreateProcessW may write into the command line while it works: each call gets a copy.
        std::wstring writable = ToWide(commandLine);
        return CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, TRUE,
                              listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                              &startup.StartupInfo, &process);
    });
    DeleteProcThreadAttributeList(list);
    if (!started) return UniqueKernelHandle();
    UniqueKernelHandle thread(process.hThread);
    UniqueKernelHandle started_(process.hProcess);
    // The pipes end when SignTool's copies of their writing ends go with it.
    outputWrite.reset();
    errorWrite.reset();

    auto output = std::make_shared<Output>();
    output->ReadInto(output, std::move(outputRead), 0, outputToError_ ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    output->ReadInto(output, std::move(errorRead), 1, STD_ERROR_HANDLE);
    std::lock_guard<std::mutex> lock(mutex_);
    outputs_[commandLine].push_back(std::move(output));
    return started_;
}

CommandProcessor::Ended ConsoleSignTool::ReadingOutput(std::vector<Text> commandLines, Ended ended) {
    if (!ended) return ended;
    return [this, lines = std::move(commandLines), ended = std::move(ended)](const ExitCodes& codes) {
        ExitCodes read = codes;
        for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
            std::shared_ptr<Output> output;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto found = outputs_.find(lines[i]);
                if (found == outputs_.end() || found->second.empty()) continue;  // never started
                output = std::move(found->second.front());
                found->second.pop_front();
                if (found->second.empty()) outputs_.erase(found);
            }
            const auto [standardOutput, standardError] = output->Finished();
            if (read[i]) read[i] = exitCodeOf_(*read[i], lines[i], standardOutput, standardError);
        }
        ended(read);
    };
}

bool ConsoleSignTool::Start(const Text& commandLine) { return StartSignTool(commandLine).valid(); }

bool ConsoleSignTool::StartOneAfterAnother(std::vector<Text> commandLines, std::function<void()> laterFailure,
                                           Ended ended, const Environment&) {
    Ended told = ReadingOutput(commandLines, std::move(ended));
    return chains_.Start(std::move(commandLines), std::move(laterFailure), std::move(told));
}

size_t ConsoleSignTool::StartSideBySide(const std::vector<Text>& commandLines, Ended ended,
                                        const Environment&) {
    if (commandLines.empty()) return 0;
    Ended told = ReadingOutput(commandLines, std::move(ended));
    return chains_.Start(commandLines, {}, std::move(told)) ? commandLines.size() : 0;
}

}  // namespace vellumor::win32
