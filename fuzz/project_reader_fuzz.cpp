// Feeds arbitrary bytes to the project file reader, as a project file from anywhere
// would: it must never crash or hang, it must read what the look-up rule read the slow way
// reads, what it reads must obey the rules of a loaded project, and writing that project
// again and reading it back must give the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/fakes/project_file_fakes.h"
#include "../tests/fakes/project_file_reference.h"
#include "project/project_file_format.h"

namespace {

using namespace vellumor;

bool HoldsLoneSurrogate(TextView text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

bool IsSingleLine(TextView text) {
    return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == TextView::npos;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

void ReadWithCodePage(std::string_view bytes, unsigned codePage) {
    testing::FakeTextCodec codec;
    codec.codePage = codePage;
    testing::FakeLocaleCompare compare;
    testing::FakeDataProtection protection;

    ProjectValues values = ParseProjectFile(bytes, codec, compare, protection);
    // The indexed reader finds exactly what scanning every line for every key finds.
    Check(values == testing::ReferenceParse(bytes, codec, compare, protection));

    // The password is not among them: it comes out of its protected form, which carries
    // any code unit, and goes back into it.
    // A protected password that could not be turned back is kept as it stood in the file.
    const Text* texts[] = {&values.signToolLocation, &values.pfxLocation, &values.timeStampLocation,
                           &values.programTitle,     &values.programUrl,  &values.unreadablePassword};
    bool surrogates = false;
    for (const Text* text : texts) {
        Check(IsSingleLine(*text));
        surrogates = surrogates || HoldsLoneSurrogate(*text);
    }
    for (const Text& file : values.files) {
        Check(!file.empty() && IsSingleLine(file));
        surrogates = surrogates || HoldsLoneSurrogate(file);
    }

    // UTF-8, the form a file takes when the ANSI page cannot hold its text, has no place
    // for half a surrogate pair that a UTF-16 file may contain.
    if (surrogates) return;
    std::optional<std::string> written = ComposeProjectFile(values, codec, protection);
    Check(written.has_value());
    Check(ParseProjectFile(*written, codec, compare, protection) == values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadWithCodePage(bytes, 1252);
    ReadWithCodePage(bytes, 65001);
    return 0;
}
