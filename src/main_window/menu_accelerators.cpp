#include "main_window/menu_accelerators.h"

#include <optional>
#include <set>

namespace vellumor {

namespace {

// Only ASCII letters and digits are offered: their case folding is the same everywhere,
// so the menu's keyboard handling and our uniqueness check agree.
bool IsAcceleratorCandidate(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

char16_t Fold(char16_t unit) { return (unit >= u'A' && unit <= u'Z') ? unit + (u'a' - u'A') : unit; }

bool StartsWord(const Text& caption, size_t i) { return i == 0 || !IsAcceleratorCandidate(caption[i - 1]); }

std::optional<size_t> PickPosition(const Text& caption, const std::set<char16_t>& used) {
    // Word starts first ("Save &as..."), then anything else in reading order.
    for (bool wordStartsOnly : {true, false}) {
        for (size_t i = 0; i < caption.size(); ++i) {
            if (!IsAcceleratorCandidate(caption[i]) || used.count(Fold(caption[i]))) continue;
            if (wordStartsOnly && !StartsWord(caption, i)) continue;
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<Text> AssignAccelerators(const std::vector<Text>& captions) {
    std::set<char16_t> used;
    std::vector<Text> result;
    result.reserve(captions.size());
    for (const Text& caption : captions) {
        std::optional<size_t> position = PickPosition(caption, used);
        if (position) used.insert(Fold(caption[*position]));
        Text marked;
        for (size_t i = 0; i < caption.size(); ++i) {
            if (position && i == *position) marked += u'&';
            if (caption[i] == u'&') marked += u'&';
            marked += caption[i];
        }
        result.push_back(std::move(marked));
    }
    return result;
}

}  // namespace vellumor
