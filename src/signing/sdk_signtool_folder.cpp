#include "signing/sdk_signtool_folder.h"

#include <algorithm>
#include <vector>

namespace vellumor {

namespace {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The numbers of a version without their leading zeros, as text, so that numbers of any
// length compare; nothing when the name is not a version.
std::optional<std::vector<TextView>> VersionNumbers(TextView name) {
    std::vector<TextView> numbers;
    size_t start = 0;
    while (true) {
        size_t end = name.find(u'.', start);
        if (end == TextView::npos) end = name.size();
        TextView number = name.substr(start, end - start);
        if (number.empty() || !std::all_of(number.begin(), number.end(), IsDigit)) return std::nullopt;
        while (number.size() > 1 && number.front() == u'0') number.remove_prefix(1);
        numbers.push_back(number);
        if (end == name.size()) return numbers;
        start = end + 1;
    }
}

int CompareNumbers(TextView a, TextView b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

bool IsNewerVersion(TextView name, TextView than) {
    const std::optional<std::vector<TextView>> a = VersionNumbers(name);
    if (!a) return false;
    const std::optional<std::vector<TextView>> b = VersionNumbers(than);
    if (!b) return true;
    for (size_t i = 0; i < a->size() && i < b->size(); ++i) {
        if (int order = CompareNumbers((*a)[i], (*b)[i]); order != 0) return order > 0;
    }
    return a->size() > b->size();
}

TextView ArchitectureFolder(MachineArchitecture architecture) {
    switch (architecture) {
        case MachineArchitecture::X86:
            return u"x86";
        case MachineArchitecture::X64:
            return u"x64";
        case MachineArchitecture::Arm64:
            return u"arm64";
        case MachineArchitecture::Other:
            break;
    }
    return TextView();
}

std::optional<Text> SdkSignToolFolder(InstalledKits& kits) {
    const TextView architecture = ArchitectureFolder(kits.NativeArchitecture());
    if (architecture.empty()) return std::nullopt;
    std::optional<Text> root = kits.KitsRoot();
    if (!root || root->empty()) return std::nullopt;
    if (root->back() != u'\\') *root += u'\\';
    const Text bin = *root + u"bin\\";
    std::vector<Text> versions = kits.FolderNames(bin);
    // Newest first: a version folder without tools for this computer (an SDK installed
    // without them, or for other computers only) gives way to the next older one.
    std::sort(versions.begin(), versions.end(),
              [](const Text& a, const Text& b) { return IsNewerVersion(a, b); });
    for (const Text& version : versions) {
        if (!IsNewerVersion(version, u"")) break;  // the names that are no version come last
        const Text folder = bin + version + u"\\";
        const std::vector<Text> inside = kits.FolderNames(folder);
        const auto matches = [&](const Text& name) {
            return name.size() == architecture.size() &&
                   std::equal(name.begin(), name.end(), architecture.begin(), [](char16_t x, char16_t y) {
                       return (x >= u'A' && x <= u'Z' ? x + (u'a' - u'A') : x) == y;
                   });
        };
        if (std::any_of(inside.begin(), inside.end(), matches)) return folder + Text(architecture) + u"\\";
    }
    return std::nullopt;
}

}  // namespace vellumor
