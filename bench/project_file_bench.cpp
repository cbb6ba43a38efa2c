// Load and save of a project with 100,000 file entries (about 6 MB), each against the
// work it cannot avoid: loading against decoding the same bytes and splitting them into
// lines, saving against encoding the same text and writing the bytes. The services are
// the in-memory stand-ins, so the figures are those of the project file's own code.

#include <benchmark/benchmark.h>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "../tests/fakes/fakes.h"
#include "../tests/fakes/project_file_fakes.h"
#include "project/project_file_encoding.h"
#include "project/project_file_format.h"
#include "project/project_file_io.h"

namespace vellumor {
namespace {

constexpr size_t kFiles = 100000;
constexpr char16_t kPath[] = u"C:\\jobs\\Large.vlmr";

ProjectValues LargeProject(bool outsideAnsi) {
    ProjectValues values;
    values.signToolLocation = u"C:\\Program Files (x86)\\Windows Kits\\10\\bin\\x64\\signtool.exe";
    values.pfxLocation = u"C:\\certs\\release.pfx";
    values.pfxPassword = u"correct horse battery staple";
    values.timeStampLocation = u"http://timestamp.example.com/rfc3161";
    values.rfc3161 = true;
    values.programTitle = u"Large Product";
    values.programUrl = u"https://example.com/product?edition=full";
    for (size_t n = 0; n < kFiles; ++n) {
        values.files.push_back(u"C:\\Projects\\Large\\Release\\bin\\x64\\Component" +
                               Utf8ToText(std::to_string(n)) + u".dll");
    }
    if (outsideAnsi) values.files[kFiles / 2] = u"C:\\Projects\\\u65E5\u672C\\Component.dll";
    values.sigHash = SignatureHash::Sha256;
    return values;
}

struct Fixture {
    explicit Fixture(bool outsideAnsi) {
        view.values = LargeProject(outsideAnsi);
        state.SetBaseCaption(u"Vellumor 1.20");
        if (!Io().SaveProject(kPath)) throw std::runtime_error("save failed");
        bytes = storage.files[kPath];
        text = DecodeProjectText(bytes, codec);
    }

    ProjectFileIo Io() {
        return ProjectFileIo(view, state, ProjectFileServices{storage, codec, compare, protection, boxes});
    }

    testing::FakeProjectView view;
    testing::FakeWindowCaption caption;
    DocumentState state{caption};
    testing::FakeFileStorage storage;
    testing::FakeTextCodec codec;
    testing::FakeLocaleCompare compare;
    testing::FakeDataProtection protection;
    testing::FakeMessageBoxes boxes;
    std::string bytes;
    Text text;
};

Fixture& Project(bool outsideAnsi) {
    static Fixture ansi(false);
    static Fixture wide(true);
    return outsideAnsi ? wide : ansi;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// --- Loading ---------------------------------------------------------------------------

void BM_DecodeAndSplit(benchmark::State& state) {
    Fixture& project = Project(state.range(0));
    for (auto _ : state) {
        std::string bytes = project.storage.ReadAll(kPath).bytes;
        std::vector<Text> lines = SplitLines(DecodeProjectText(bytes, project.codec));
        benchmark::DoNotOptimize(lines.data());
    }
    SetBytes(state, project.bytes.size());
}

void BM_Load(benchmark::State& state) {
    Fixture& project = Project(state.range(0));
    for (auto _ : state) {
        if (!project.Io().LoadProject(kPath)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(project.view.values.files.data());
    }
    SetBytes(state, project.bytes.size());
}

// --- Saving ----------------------------------------------------------------------------

void BM_EncodeAndWrite(benchmark::State& state) {
    Fixture& project = Project(state.range(0));
    for (auto _ : state) {
        std::string bytes = EncodeProjectText(project.text, project.codec);
        if (!project.storage.WriteAtomically(u"C:\\jobs\\Copy.vlmr", bytes).ok())
            state.SkipWithError("write failed");
    }
    SetBytes(state, project.bytes.size());
}

void BM_Save(benchmark::State& state) {
    Fixture& project = Project(state.range(0));
    for (auto _ : state) {
        if (!project.Io().SaveProject(kPath)) state.SkipWithError("save failed");
    }
    SetBytes(state, project.bytes.size());
}

// Argument 0: every value fits the ANSI page; 1: one file name does not, so the file is
// written (and read) as UTF-8.
BENCHMARK(BM_DecodeAndSplit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellumor

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Keep freed memory in the heap, as a running program's heap keeps it. By default
    // glibc hands every block of a few megabytes back to the system when it is freed, so
    // each iteration pays for fresh pages, which on a virtual machine can cost more than
    // the work measured and varies with the host's load. VELLUMOR_BENCH_SYSTEM_MALLOC=1
    // measures with the default behaviour.
    if (!std::getenv("VELLUMOR_BENCH_SYSTEM_MALLOC")) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
