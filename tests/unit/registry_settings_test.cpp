/*
 * Runs RegistrySettings against an in-memory registry and checks the remembered folders and the
 * timestamp server list. LoadSettings fills the folders and the drop-down that a Session owns, and
 * SaveSettings writes them back as string values. A later start is played by a second Session on
 * the same registry, so the registry alone carries data between them. Missing values and values of
 * other types read as empty, and an empty server list brings back the built-in one.
 */
#include "settings/registry_settings.h"

#include <gtest/gtest.h>

#include "fakes/registry_fakes.h"

namespace vellumor {
namespace {

using testing::FakeServerDropDown;
using testing::InMemoryRegistry;
using testing::RegistryType;
using testing::StoredValue;

// A first load creates this key but not the one below it, which appears with the first save.
const Text kCompany = u"Software\\Tarnwick";
const Text kSettings = u"Software\\Tarnwick\\Vellumor";
// The value names a save writes under kSettings; tests walk this list to check each one.
const std::vector<Text> kValueNames = {u"ProjectDir", u"SignToolDir", u"PFXDir", u"FileDir", u"TSServers"};

// One start of the program against a registry: its own folders and drop-down.
struct Session {
    explicit Session(InMemoryRegistry& registry) : settings(registry, folders, servers) {}
    RememberedFolders folders;
    FakeServerDropDown servers;
    // Has to be declared after folders and servers, because it is constructed from both and
    // members are built in that order.
    RegistrySettings settings;
};

struct UrlParts {
    std::string scheme, host, rest;
};

UrlParts SplitUrl(const Text& url) {
    std::string text = TextToUtf8(url);
    size_t hostStart = text.find("://");
    if (hostStart == std::string::npos) return {};
    hostStart += 3;
    size_t restStart = text.find('/', hostStart);
    // Without a slash after the host, restStart is npos. The length computed from it is still far
    // beyond the end, so substr returns the host up to the end of the text.
    return {text.substr(0, hostStart - 3), text.substr(hostStart, restStart - hostStart),
            restStart == std::string::npos ? "" : text.substr(restStart)};
}

TEST(DefaultTimestampServersTest, AreFourPublicServicesOnThreeHosts) {
    std::vector<Text> list = DefaultTimestampServers();
    // Must stop the test on a mismatch, since the next lines index four entries.
    ASSERT_EQ(list.size(), 4u);
    UrlParts first = SplitUrl(list[0]), second = SplitUrl(list[1]), third = SplitUrl(list[2]),
             fourth = SplitUrl(list[3]);
    for (const UrlParts& url : {first, second, third, fourth}) {
        EXPECT_EQ(url.scheme, "http");
        EXPECT_NE(url.host.find('.'), std::string::npos) << url.host;
    }
    EXPECT_EQ(first.rest, "/authenticode");
    // The first two entries are two services on one host, which is why four entries make three
    // hosts.
    EXPECT_EQ(second.host, first.host);
    EXPECT_EQ(second.rest, "/rfc3161");
    EXPECT_NE(third.host, first.host);
    // The service at the host's root: the retired DLL path of earlier lists answers no more.
    EXPECT_EQ(third.host, "timestamp.digicert.com");
    EXPECT_EQ(third.rest, "");
    EXPECT_NE(fourth.host, first.host);
    EXPECT_NE(fourth.host, third.host);
    EXPECT_EQ(fourth.rest, "/?signature=sha2");
}

TEST(RegistrySettingsTest, FirstRunCreatesOnlyTheCompanyKeyAndOffersTheBuiltInList) {
    InMemoryRegistry registry;
    Session session(registry);
    // Filled beforehand to show that a load clears folders it finds no value for, instead of
    // leaving them alone.
    session.folders = {u"stale\\", u"stale\\", u"stale\\", u"stale\\"};

    session.settings.LoadSettings();

    EXPECT_EQ(session.folders, RememberedFolders{});
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());
    EXPECT_TRUE(registry.HasKey(kCompany));
    EXPECT_TRUE(registry.keys[kCompany].empty());
    EXPECT_FALSE(registry.HasKey(kSettings));
    // Creating the company key does not count as a write, so this holds although the load has made
    // that key.
    EXPECT_EQ(registry.writeCalls, 0);
}

TEST(RegistrySettingsTest, FirstCloseWritesAllFiveValuesAsStringsEmptyOnesIncluded) {
    InMemoryRegistry registry;
    Session session(registry);
    session.settings.LoadSettings();
    session.servers.items.clear();  // the user emptied the list

    session.settings.SaveSettings();

    ASSERT_TRUE(registry.HasKey(kSettings));
    EXPECT_EQ(registry.keys[kSettings].size(), 5u);
    // Empty folders and an emptied list are still written, each as an empty string.
    for (const Text& name : kValueNames) {
        EXPECT_EQ(registry.Value(kSettings, name), (StoredValue{RegistryType::Sz, u""})) << TextToUtf8(name);
    }
    // ...and the next start offers the built-in list again.
    Session next(registry);
    // An empty stored list is treated like a missing one, so emptying the drop-down does not last
    // beyond the next start.
    next.settings.LoadSettings();
    EXPECT_EQ(next.servers.items, DefaultTimestampServers());
}

TEST(RegistrySettingsTest, RoundTripsFoldersAndTheServerList) {
    InMemoryRegistry registry;
    Session first(registry);
    first.settings.LoadSettings();
    first.folders = {u"C:\\Projects\\", u"C:\\Program Files (x86)\\Windows Kits\\10\\bin\\", u"D:\\Certs\\",
                     u"\\\\server\\share\\Builds\\Ünïcode\\"};
    // The empty entry in the middle must survive the round trip and not be dropped or merged with
    // its neighbours.
    first.servers.items = {u"http://ts.example.test/one", u"", u"http://ts.example.test/two?x=1"};

    first.settings.SaveSettings();

    EXPECT_EQ(registry.Value(kSettings, u"ProjectDir"), (StoredValue{RegistryType::Sz, u"C:\\Projects\\"}));
    // Each entry is followed by CR LF, the last one too. The empty entry therefore shows as two
    // line ends in a row.
    EXPECT_EQ(registry.Value(kSettings, u"TSServers"),
              (StoredValue{RegistryType::Sz,
                           u"http://ts.example.test/one\r\n\r\nhttp://ts.example.test/two?x=1\r\n"}));

    Session second(registry);
    second.settings.LoadSettings();
    EXPECT_EQ(second.folders, first.folders);
    EXPECT_EQ(second.servers.items, first.servers.items);
}

TEST(RegistrySettingsTest, LoadingWritesNothingToExistingSettings) {
    InMemoryRegistry registry;
    registry.SetValue(kSettings, u"ProjectDir", RegistryType::Sz, u"C:\\P\\");
    // A copy taken before the load, to compare the number of keys with afterwards.
    auto before = registry.keys;

    Session session(registry);
    session.settings.LoadSettings();

    EXPECT_EQ(session.folders.projectDir, u"C:\\P\\");
    EXPECT_EQ(registry.writeCalls, 0);
    EXPECT_EQ(registry.keys.size(), before.size());
    // Still one value: the four that are missing are not filled in by the load.
    EXPECT_EQ(registry.keys[kSettings].size(), 1u);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct ServerListCase {
    const char* name;
    Text stored;
    std::vector<Text> items;
};

class ServerListReadTest : public ::testing::TestWithParam<ServerListCase> {};

TEST_P(ServerListReadTest, SplitsTheStoredList) {
    InMemoryRegistry registry;
    registry.SetValue(kSettings, u"TSServers", RegistryType::Sz, GetParam().stored);
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.servers.items, GetParam().items);
}

// CR LF is one line end, and so is a lone CR or LF; LF followed by CR makes two. A final line end
// adds no entry, so "a\r\nb" and "a\r\nb\r\n" both give two. A single line end gives one empty
// entry, whereas empty text gives the built-in list. The texts with a NUL need explicit lengths,
// or they would be cut before they are stored.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerListReadTest,
    ::testing::Values(ServerListCase{"crlf_after_every_entry", u"a\r\nb\r\n", {u"a", u"b"}},
                      ServerListCase{"no_ending_after_the_last", u"a\r\nb", {u"a", u"b"}},
                      ServerListCase{"lone_cr_and_lone_lf", u"a\rb\nc", {u"a", u"b", u"c"}},
                      ServerListCase{"lf_then_cr_is_two_ends", u"a\n\rb", {u"a", u"", u"b"}},
                      ServerListCase{"empty_line_kept", u"a\r\n\r\nb\r\n", {u"a", u"", u"b"}},
                      ServerListCase{"one_entry", u"http://only.example.test", {u"http://only.example.test"}},
                      ServerListCase{"only_a_line_end", u"\r\n", {u""}},
                      ServerListCase{"spaces_kept", u"  a  \r\n", {u"  a  "}},
                      ServerListCase{"empty_gives_built_in", u"", DefaultTimestampServers()},
                      ServerListCase{"nul_ends_the_text", Text(u"a\r\nb\0c\r\n", 8), {u"a", u"b"}},
                      ServerListCase{"nul_first_reads_as_empty", Text(u"\0a\r\n", 4),
                                     DefaultTimestampServers()}),
    [](const ::testing::TestParamInfo<ServerListCase>& p) { return std::string(p.param.name); });

TEST(RegistrySettingsTest, ExpandableStringsAreTakenUnexpanded) {
    InMemoryRegistry registry;
    // This string type is accepted like a plain one, but the names between percent signs stay as
    // written.
    registry.SetValue(kSettings, u"ProjectDir", RegistryType::ExpandSz, u"%USERPROFILE%\\Projects\\");
    registry.SetValue(kSettings, u"TSServers", RegistryType::ExpandSz, u"http://%HOST%/ts\r\n");
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders.projectDir, u"%USERPROFILE%\\Projects\\");
    EXPECT_EQ(session.servers.items, std::vector<Text>{u"http://%HOST%/ts"});
}

TEST(RegistrySettingsTest, AFolderEndsAtItsFirstNul) {
    InMemoryRegistry registry;
    // The 12 characters are the 7 of the folder, a NUL and "junk"; only the first 7 may come back.
    registry.SetValue(kSettings, u"SignToolDir", RegistryType::Sz, Text(u"C:\\Kit\\\0junk", 12));
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders.signToolDir, u"C:\\Kit\\");
}

TEST(RegistrySettingsTest, ValuesOfOtherTypesReadAsMissing) {
    InMemoryRegistry registry;
    registry.SetValue(kSettings, u"ProjectDir", RegistryType::Dword, u"\x0001\x0000");
    registry.SetValue(kSettings, u"SignToolDir", RegistryType::Binary, u"C:\\");
    registry.SetValue(kSettings, u"PFXDir", RegistryType::MultiSz, Text(u"C:\\\0\0", 5));
    // The one value with a string type among the five. It must load even though its neighbours are
    // unusable.
    registry.SetValue(kSettings, u"FileDir", RegistryType::Sz, u"C:\\Files\\");
    // Two servers in a multi-string are not taken as a list, so the built-in servers appear
    // instead.
    registry.SetValue(kSettings, u"TSServers", RegistryType::MultiSz, Text(u"http://a\0http://b\0\0", 19));
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders, (RememberedFolders{u"", u"", u"", u"C:\\Files\\"}));
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());

    // The next close writes every value back as a string.
    session.settings.SaveSettings();
    for (const Text& name : kValueNames) {
        EXPECT_EQ(registry.Value(kSettings, name)->type, RegistryType::Sz) << TextToUtf8(name);
    }
}

TEST(RegistrySettingsTest, ValueNamesMatchWhateverTheirCase) {
    InMemoryRegistry registry;
    // Both the key path and the value name differ in case from what the program uses; the Windows
    // registry ignores case in both.
    registry.SetValue(u"SOFTWARE\\TARNWICK\\VELLUMOR", u"projectdir", RegistryType::Sz, u"C:\\P\\");
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders.projectDir, u"C:\\P\\");
}

TEST(RegistrySettingsTest, AFailedWriteIsQuietAndChangesNothingInMemory) {
    InMemoryRegistry registry;
    Session session(registry);
    session.settings.LoadSettings();
    session.folders.projectDir = u"C:\\P\\";
    // Set only after the load, so that creating the company key still succeeds and the save alone
    // fails.
    registry.failOpenForWriting = true;

    session.settings.SaveSettings();

    // The failed attempt is counted, and no second one follows.
    EXPECT_EQ(registry.writeCalls, 1);
    EXPECT_FALSE(registry.HasKey(kSettings));
    EXPECT_EQ(session.folders.projectDir, u"C:\\P\\");
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());
}

TEST(RegistrySettingsTest, WhenTheCompanyKeyCannotBeMadeTheStartIsAFirstRun) {
    InMemoryRegistry registry;
    // Set before the load this time, so even the company key cannot be created. The load must
    // still end with empty folders and the built-in servers.
    registry.failOpenForWriting = true;
    Session session(registry);
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders, RememberedFolders{});
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());
}

}  // namespace
}  // namespace vellumor
