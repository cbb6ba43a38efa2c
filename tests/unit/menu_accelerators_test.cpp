#include "main_window/menu_accelerators.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vellumor {
namespace {

using ::testing::ElementsAre;

TEST(MenuAcceleratorsTest, TheProgramsMenus) {
    EXPECT_THAT(AssignAccelerators({u"File", u"Help"}), ElementsAre(u"&File", u"&Help"));
    EXPECT_THAT(AssignAccelerators({u"New", u"Open...", u"Save", u"Save as...", u"Exit"}),
                ElementsAre(u"&New", u"&Open...", u"&Save", u"Save &as...", u"&Exit"));
    EXPECT_THAT(AssignAccelerators({u"Web site FAQ...", u"About..."}),
                ElementsAre(u"&Web site FAQ...", u"&About..."));
}

TEST(MenuAcceleratorsTest, Cases) {
    struct Case {
        std::vector<Text> in;
        std::vector<Text> out;
    };
    const Case cases[] = {
        {{}, {}},
        // A word start is preferred over an inner letter.
        {{u"Save", u"Save all"}, {u"&Save", u"Save &all"}},
        // No free word start: the first free letter of the caption.
        {{u"Save", u"Sa"}, {u"&Save", u"S&a"}},
        // Letter case does not make a letter free again.
        {{u"open", u"Options"}, {u"&open", u"O&ptions"}},
        // Nothing free at all: no accelerator.
        {{u"ab", u"ba", u"a b"}, {u"&ab", u"&ba", u"a b"}},
        // Digits count; punctuation and spaces never carry one.
        {{u"1 x", u"...1x"}, {u"&1 x", u"...1&x"}},
        // An ampersand in the caption is shown as itself.
        {{u"Tom & Jerry"}, {u"&Tom && Jerry"}},
        {{u"T", u"& J"}, {u"&T", u"&& &J"}},
        // A caption of symbols only.
        {{u"--"}, {u"--"}},
        // Non-ASCII letters are passed over.
        {{u"\u00c4rger"}, {u"\u00c4&rger"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssignAccelerators(c.in), c.out);
    }
}

TEST(MenuAcceleratorsTest, EveryItemUniqueWhilePossible) {
    std::vector<Text> captions(26, u"abcdefghijklmnopqrstuvwxyz");
    std::vector<Text> marked = AssignAccelerators(captions);
    std::set<char16_t> letters;
    for (const Text& caption : marked) {
        size_t amp = caption.find(u'&');
        ASSERT_NE(amp, Text::npos);
        letters.insert(caption[amp + 1]);
    }
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(AssignAccelerators({captions[0]})[0], u"&abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
}  // namespace vellumor
