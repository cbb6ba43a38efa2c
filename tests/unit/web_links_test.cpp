#include "main_window/web_links.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

TEST(WebLinksTest, HomeIsTheHostAloneAndFaqIsOnTheSameHost) {
    const Text host = MakerHost();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.find_first_of(u"/:?# \""), Text::npos) << "a bare host name";
    EXPECT_EQ(MakerHomePage(), u"https://" + host);
    EXPECT_EQ(MakerFaqPage(), u"https://" + host + u"/vlfaq.htm");
}

}  // namespace
}  // namespace vellumor
