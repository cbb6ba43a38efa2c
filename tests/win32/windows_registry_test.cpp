// The per-user settings against the real registry of a fresh Wine prefix.

#include "platform/win32/windows_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/registry_fakes.h"
#include "platform/win32/wide.h"
#include "settings/registry_settings.h"

namespace vellumor::win32 {
namespace {

const wchar_t kCompany[] = L"Software\\Tarnwick";
const wchar_t kSettings[] = L"Software\\Tarnwick\\Vellumor";

struct Session {
    Session() : settings(registry, folders, servers) {}
    WindowsRegistry registry;
    RememberedFolders folders;
    testing::FakeServerDropDown servers;
    RegistrySettings settings;
};

bool KeyExists(const wchar_t* path) {
    UniqueRegistryKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

struct KeyCounts {
    DWORD subkeys = 0;
    DWORD values = 0;
};

KeyCounts Counts(const wchar_t* path) {
    UniqueRegistryKey key;
    KeyCounts counts;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &counts.subkeys, nullptr, nullptr,
                               &counts.values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    return counts;
}

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

RawValue ReadRaw(const wchar_t* path, const wchar_t* name) {
    RawValue value;
    DWORD size = 0;
    EXPECT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size),
        ERROR_SUCCESS);
    value.data.resize(size);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                           value.data.data(), &size),
              ERROR_SUCCESS);
    value.data.resize(size);
    return value;
}

// Stores raw bytes of a wide text (NULs and all) under the settings key.
void PutRaw(const wchar_t* name, DWORD type, std::wstring_view units, size_t extraBytes = 0) {
    UniqueRegistryKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                             static_cast<DWORD>(units.size() * sizeof(wchar_t) + extraBytes)),
              ERROR_SUCCESS);
}

class WindowsRegistryTest : public ::testing::Test {
  protected:
    // Every test starts as a first run, whatever ran before it in this prefix.
    void SetUp() override {
        LSTATUS result = RegDeleteTreeW(HKEY_CURRENT_USER, kCompany);
        ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
        result = RegDeleteKeyW(HKEY_CURRENT_USER, kCompany);
        ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
        ASSERT_FALSE(KeyExists(kCompany));
    }
};

TEST_F(WindowsRegistryTest, FirstRunCreatesOnlyTheCompanyKeyAndTheValuesAppearAtTheFirstSave) {
    Session session;
    session.settings.LoadSettings();

    EXPECT_EQ(session.folders, RememberedFolders{});
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());
    ASSERT_TRUE(KeyExists(kCompany));
    KeyCounts company = Counts(kCompany);
    EXPECT_EQ(company.subkeys, 0u);
    EXPECT_EQ(company.values, 0u);
    EXPECT_FALSE(KeyExists(kSettings));

    session.folders.pfxDir = u"D:\\Certs\\";
    session.settings.SaveSettings();

    ASSERT_TRUE(KeyExists(kSettings));
    EXPECT_EQ(Counts(kSettings).values, 5u);
    for (const wchar_t* name : {L"ProjectDir", L"SignToolDir", L"FileDir"}) {
        RawValue value = ReadRaw(kSettings, name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(value.data, std::vector<BYTE>(2, 0)) << "an empty string with its NUL";
    }
    RawValue pfx = ReadRaw(kSettings, L"PFXDir");
    EXPECT_EQ(pfx.type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(pfx.data.size(), (9u + 1u) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(pfx.data.data()), 10),
              std::wstring(L"D:\\Certs\\\0", 10));

    RawValue servers = ReadRaw(kSettings, L"TSServers");
    EXPECT_EQ(servers.type, static_cast<DWORD>(REG_SZ));
    Text joined = JoinLinesCrLf(DefaultTimestampServers());
    EXPECT_EQ(servers.data.size(), (joined.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(FromWide(reinterpret_cast<const wchar_t*>(servers.data.data())), joined);
}

TEST_F(WindowsRegistryTest, RoundTripsFoldersAndTheServerList) {
    Session first;
    first.settings.LoadSettings();
    first.folders = {u"C:\\Projekte\\Überprüfung\\", u"C:\\Program Files (x86)\\Windows Kits\\10\\bin\\x64\\",
                     u"\\\\server\\share\\証明書\\", u"Z:\\"};
    first.servers.items = {u"http://one.example.test/a", u"", u"http://two.example.test/?q=1 x"};
    first.settings.SaveSettings();

    Session second;
    second.settings.LoadSettings();
    EXPECT_EQ(second.folders, first.folders);
    EXPECT_EQ(second.servers.items, first.servers.items);
}

TEST_F(WindowsRegistryTest, AnEmptyListWrittenGivesTheBuiltInListBack) {
    Session first;
    first.settings.LoadSettings();
    first.servers.items.clear();
    first.settings.SaveSettings();
    EXPECT_EQ(ReadRaw(kSettings, L"TSServers").data, std::vector<BYTE>(2, 0));

    Session second;
    second.settings.LoadSettings();
    EXPECT_EQ(second.servers.items, DefaultTimestampServers());
}

TEST_F(WindowsRegistryTest, ExpandableStringsAreReadUnexpanded) {
    PutRaw(L"ProjectDir", REG_EXPAND_SZ, std::wstring_view(L"%SystemRoot%\\Projects\\", 23));
    WindowsRegistry registry;
    EXPECT_EQ(registry.ReadString(u"Software\\Tarnwick\\Vellumor", u"ProjectDir"),
              Text(u"%SystemRoot%\\Projects\\"));
}

TEST_F(WindowsRegistryTest, TextEndsAtTheFirstNulAndNeedNotEndInOne) {
    WindowsRegistry registry;
    const Text key = u"Software\\Tarnwick\\Vellumor";
    PutRaw(L"Inner", REG_SZ, std::wstring_view(L"C:\\a\\\0junk\0", 11));
    EXPECT_EQ(registry.ReadString(key, u"Inner"), Text(u"C:\\a\\"));
    PutRaw(L"Unterminated", REG_SZ, std::wstring_view(L"C:\\abc", 6));
    EXPECT_EQ(registry.ReadString(key, u"Unterminated"), Text(u"C:\\abc"));
    PutRaw(L"OddLength", REG_SZ, std::wstring_view(L"C:\\ab", 5), 1);  // one stray byte after
    EXPECT_EQ(registry.ReadString(key, u"OddLength"), Text(u"C:\\ab"));
    PutRaw(L"NoData", REG_SZ, std::wstring_view());
    EXPECT_EQ(registry.ReadString(key, u"NoData"), Text());
}

TEST_F(WindowsRegistryTest, ValuesOfOtherTypesReadAsMissing) {
    PutRaw(L"ProjectDir", REG_MULTI_SZ, std::wstring_view(L"C:\\a\\\0\0", 7));
    PutRaw(L"SignToolDir", REG_BINARY, std::wstring_view(L"C:\\b\\", 5));
    const DWORD number = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, L"PFXDir", REG_DWORD, &number, sizeof(number)),
              ERROR_SUCCESS);
    PutRaw(L"FileDir", REG_SZ, std::wstring_view(L"C:\\files\\", 9));
    PutRaw(L"TSServers", REG_MULTI_SZ, std::wstring_view(L"http://a.test/\0http://b.test/\0\0", 31));

    Session session;
    session.settings.LoadSettings();
    EXPECT_EQ(session.folders, (RememberedFolders{u"", u"", u"", u"C:\\files\\"}));
    EXPECT_EQ(session.servers.items, DefaultTimestampServers());

    // The next save replaces them with strings.
    session.settings.SaveSettings();
    for (const wchar_t* name : {L"ProjectDir", L"SignToolDir", L"PFXDir", L"FileDir", L"TSServers"}) {
        EXPECT_EQ(ReadRaw(kSettings, name).type, static_cast<DWORD>(REG_SZ));
    }
}

TEST_F(WindowsRegistryTest, ReadingNeverCreatesTheKey) {
    WindowsRegistry registry;
    EXPECT_EQ(registry.ReadString(u"Software\\Tarnwick\\Vellumor", u"ProjectDir"), std::nullopt);
    EXPECT_FALSE(KeyExists(kCompany));
}

TEST_F(WindowsRegistryTest, ALongValueIsReadWhole) {
    Text longList;
    for (int i = 0; i < 4000; ++i)
        longList += u"http://server" + Utf8ToText(std::to_string(i)) + u".example.test/\r\n";
    WindowsRegistry registry;
    ASSERT_TRUE(registry.WriteStrings(u"Software\\Tarnwick\\Vellumor", {{u"TSServers", longList}}).ok());
    EXPECT_EQ(registry.ReadString(u"Software\\Tarnwick\\Vellumor", u"TSServers"), longList);
}

TEST_F(WindowsRegistryTest, AKeyThatCannotBeMadeIsReportedWithTheSystemsReason) {
    WindowsRegistry registry;
    // A key name longer than the registry's 255-character limit.
    Text tooLong = u"Software\\Tarnwick\\" + Text(300, u'x');
    Status status = registry.WriteStrings(tooLong, {{u"ProjectDir", u"C:\\"}});
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.reason().empty());
    EXPECT_FALSE(registry.CreateKey(tooLong).ok());
}

}  // namespace
}  // namespace vellumor::win32
