// A stand-in for SignTool in tests: it appends the raw command line it was started with to
// a record file, so that a test sees exactly what reached SignTool after the shell, cmd.exe
// and the batch file had their turn, and exits with a code the test chose.
//
// With prepared copies, it signs too: "sign" and "timestamp" put in place of each file the
// copy (made by osslsigncode at build time, tests/signed_files/make-signed-files.sh) that the
// command would have made of it, and a timestamp service can be made to fail as SignTool
// reports it: the file keeps the signature made (or, if asked, stays as it was), the error
// lines follow, and the exit code is 1. A scripted error of the call (below) signs nothing.
//
// What it prints is what SignTool prints, to the same stream, taken from public logs
// (tests/fixtures/signtool_texts.h): errors and warnings on its standard error, the rest on
// its standard output, CR LF line ends, a long message broken over indented lines.
//
//   VELLUMOR_FAKE_SIGNTOOL_RECORD  the record file; one UTF-8 line per call, written as the call
//                                  starts; a call that cannot write it ends at once with exit
//                                  code 99, which a test's list of started processes shows
//   VELLUMOR_FAKE_SIGNTOOL_EXITS   exit codes for the first, second, ... call, comma
//                                  separated ("1,0": fail once, then succeed); 0 after that
//   VELLUMOR_FAKE_SIGNTOOL_ERRORS  what SignTool says in each call, comma separated like the
//                                  exit codes: "timestamp" (the timestamp command failed) or
//                                  "unreachable" (a service that did not answer, the file left
//                                  unsigned): its two ways of telling that timestamping
//                                  failed; "kept" (the service unreachable, and its warning,
//                                  over two lines, that the file was signed all the same),
//                                  "warning" (that warning alone), "interleaved" (the warning,
//                                  with its standard output written in pieces around its
//                                  lines, as a full output buffer is written mid-line),
//                                  "password" (a wrong PFX password), "certificate" (a
//                                  certificate not valid for signing, the file named);
//                                  nothing when empty or missing
//   VELLUMOR_FAKE_SIGNTOOL_SAYS    a file whose bytes it writes to its standard error as they
//                                  are, after any error above: SignTool's texts that a test
//                                  puts together
//   VELLUMOR_FAKE_SIGNTOOL_FILE_SAID  the file name its messages give instead of the file it
//                                  was given (a name that cmd.exe under Wine would change on
//                                  its way in, being given in %* twice)
//   VELLUMOR_FAKE_SIGNTOOL_BUSY    a file that exists while a call is signing; a call that
//                                  finds it there records its line with "(overlapping) " first
//   VELLUMOR_FAKE_SIGNTOOL_MILLISECONDS  how long each call takes; no time at all when missing
//   VELLUMOR_FAKE_SIGNTOOL_HOLD    a file: while it exists, each call waits before it signs (its
//                                  line recorded, the busy file there), so that a test sees the
//                                  program while SignTool runs for as long as it needs and then
//                                  deletes the file to let the call end; a call gives up waiting
//                                  after two minutes, so that a test that failed hangs nothing
//   VELLUMOR_FAKE_SIGNTOOL_COPIES  the folder of prepared copies (signed_files): signs with them
//   VELLUMOR_FAKE_SIGNTOOL_DOWN    timestamp services, separated by spaces, that fail
//   VELLUMOR_FAKE_SIGNTOOL_DOWN_UNTIL_CALL  when set, those services fail only in the calls
//                                  before this one (counted from 1): "2" fails the first call
//   VELLUMOR_FAKE_SIGNTOOL_DOWN_FILES  when set, those services fail only for these files,
//                                  named without their folder and separated by spaces
//   VELLUMOR_FAKE_SIGNTOOL_UNTOUCHED  when set, a failed timestamp leaves the file as it was
//                                  instead of signed without a timestamp
//   VELLUMOR_FAKE_SIGNTOOL_ASK     when set, every other service is really asked for an RFC 3161
//                                  timestamp over HTTP: one that cannot be reached or refuses
//                                  fails; the "timestamp" command of a primary signature puts
//                                  the token the service answered into the file's signature
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/signtool_texts.h"

namespace {

namespace texts = vellumor::signtool_texts;

std::wstring Environment(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// How many calls the record file already holds: one line each.
int EarlierCalls(const std::wstring& record) {
    HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int lines = 0;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; ++i) lines += buffer[i] == '\n';
    }
    CloseHandle(file);
    return lines;
}

// The entry for this call of a comma-separated list; empty past its end.
std::wstring EntryForCall(const std::wstring& list, int call) {
    size_t start = 0;
    for (int i = 0; start <= list.size(); ++i) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos) end = list.size();
        if (i == call) return list.substr(start, end - start);
        start = end + 1;
    }
    return std::wstring();
}

// Waits while the file at `path` exists, at most two minutes.
void HoldWhileThere(const std::wstring& path) {
    if (path.empty()) return;
    const ULONGLONG start = GetTickCount64();
    while (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount64() - start < 120000)
        Sleep(50);
}

// The file to sign comes last, as SignTool expects it.
std::wstring LastArgument() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::wstring();
    std::wstring last = count > 1 ? arguments[count - 1] : L"";
    LocalFree(arguments);
    return last;
}

// Writes to one of SignTool's streams at once, so that the order of the two streams is the
// order written. The streams are binary: the texts carry SignTool's own CR LF.
void Say(FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The text with the file in it, as SignTool names a file: the path it was given, or the name a
// test has it say.
std::string About(std::string_view text, const std::string& file) {
    const std::wstring said = Environment(L"VELLUMOR_FAKE_SIGNTOOL_FILE_SAID");
    return texts::Filled(text, {{"file", said.empty() ? file : Utf8(said)}});
}

std::string Count(std::string_view text, int signedFiles, int warnings, int errors) {
    const std::string s = std::to_string(signedFiles), w = std::to_string(warnings),
                      e = std::to_string(errors);
    return texts::Filled(text, {{"signed", s}, {"warnings", w}, {"errors", e}});
}

// What SignTool says when the test scripted an error for the call.
void PrintError(const std::wstring& kind) {
    const std::string file = Utf8(LastArgument());
    if (kind == L"timestamp") {
        Say(stderr, About(texts::kTimestampFailed, file));
    } else if (kind == L"unreachable") {
        Say(stdout, texts::kDoneAddingAdditionalStore);
        Say(stderr, texts::kServerUnreachableEarlier);
        Say(stderr, About(texts::kSignFailed, file));
        Say(stdout, Count(texts::kErrorCount, 0, 0, 1));
    } else if (kind == L"kept") {
        Say(stdout, texts::kDoneAddingAdditionalStore);
        Say(stderr, texts::kServerUnreachable);
        Say(stderr, About(texts::kSignedWithoutTimestamp, file));
    } else if (kind == L"warning") {
        Say(stderr, About(texts::kSignedWithoutTimestamp, file));
    } else if (kind == L"interleaved") {
        // Each stream on its own says what SignTool says; taken together in the order written,
        // no line of either is whole.
        const std::string warning = About(texts::kSignedWithoutTimestamp, file);
        const size_t secondLine = warning.find('\n') + 1;
        const std::string_view done = texts::kDoneAddingAdditionalStore;
        Say(stdout, done.substr(0, 10));
        Say(stderr, std::string_view(warning).substr(0, 20));
        Say(stdout, done.substr(10));
        Say(stderr, std::string_view(warning).substr(20, secondLine - 20));
        Say(stdout, "Number of ");
        Say(stderr, std::string_view(warning).substr(secondLine));
        Say(stdout, "errors: 1\r\n");
    } else if (kind == L"password") {
        Say(stderr, texts::kWrongPassword);
    } else if (kind == L"certificate") {
        Say(stderr, About(texts::kCertificateNotValidForSigning, file));
    }
}

// ---------------------------------------------------------------------------------------
// Signing with prepared copies

std::optional<std::string> ReadAll(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// What SignTool was asked: its command, the timestamp wanted and the files, which are the
// arguments that are neither a switch nor a switch's value.
struct Command {
    std::wstring verb;
    std::wstring service;  // of /t or /tr
    bool rfc3161 = false;
    bool sha256Timestamp = false;
    bool appended = false;
    unsigned signatureIndex = 0;  // /tp
    bool verbose = false;         // /v
    std::vector<std::wstring> files;
};

Command ParseCommand() {
    Command command;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return command;
    static const wchar_t* const kWithValue[] = {L"/f",   L"/p",  L"/d",  L"/du",   L"/t",    L"/tr",  L"/td",
                                                L"/fd",  L"/tp", L"/n",  L"/i",    L"/r",    L"/s",   L"/c",
                                                L"/csp", L"/kc", L"/ac", L"/sha1", L"/dlib", L"/dmdf"};
    if (count > 1) command.verb = arguments[1];
    for (int i = 2; i < count; ++i) {
        const std::wstring argument = arguments[i];
        const std::wstring value = i + 1 < count ? arguments[i + 1] : L"";
        bool takesValue = false;
        for (const wchar_t* option : kWithValue)
            takesValue = takesValue || _wcsicmp(argument.c_str(), option) == 0;
        if (takesValue) {
            if (_wcsicmp(argument.c_str(), L"/t") == 0) command.service = value;
            if (_wcsicmp(argument.c_str(), L"/tr") == 0) {
                command.service = value;
                command.rfc3161 = true;
            }
            if (_wcsicmp(argument.c_str(), L"/td") == 0)
                command.sha256Timestamp = _wcsicmp(value.c_str(), L"sha256") == 0;
            if (_wcsicmp(argument.c_str(), L"/tp") == 0)
                command.signatureIndex = std::wcstoul(value.c_str(), nullptr, 10);
            ++i;
        } else if (_wcsicmp(argument.c_str(), L"/as") == 0) {
            command.appended = true;
        } else if (_wcsicmp(argument.c_str(), L"/v") == 0) {
            command.verbose = true;
        } else if (argument.empty() || argument[0] != L'/') {
            command.files.push_back(argument);
        }
    }
    LocalFree(arguments);
    return command;
}

// DER, as far as a signature and a timestamp request need it.
struct Element {
    size_t start = 0;    // of the tag
    size_t content = 0;  // where the content starts
    size_t end = 0;      // one past the content
    unsigned char tag = 0;
};

std::optional<Element> ReadElement(const std::string& der, size_t at, size_t limit) {
    if (at + 2 > limit) return std::nullopt;
    Element element;
    element.start = at;
    element.tag = static_cast<unsigned char>(der[at]);
    size_t length = static_cast<unsigned char>(der[at + 1]);
    size_t next = at + 2;
    if (length & 0x80) {
        const size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || next + bytes > limit) return std::nullopt;
        length = 0;
        for (size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(der[next + i]);
        next += bytes;
    }
    if (next + length > limit) return std::nullopt;
    element.content = next;
    element.end = next + length;
    return element;
}

std::vector<Element> Children(const std::string& der, const Element& parent) {
    std::vector<Element> children;
    for (size_t at = parent.content; at < parent.end;) {
        const std::optional<Element> child = ReadElement(der, at, parent.end);
        if (!child) return {};
        children.push_back(*child);
        at = child->end;
    }
    return children;
}

std::string Encode(unsigned char tag, const std::string& content) {
    std::string encoded(1, static_cast<char>(tag));
    const size_t length = content.size();
    if (length < 0x80) {
        encoded += static_cast<char>(length);
    } else {
        std::string bytes;
        for (size_t rest = length; rest > 0; rest >>= 8)
            bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
        encoded += static_cast<char>(0x80 | bytes.size());
        encoded += bytes;
    }
    return encoded + content;
}

// The outer element again, with the inner one (somewhere in its content) replaced.
std::string Replaced(const std::string& der, const Element& outer, const Element& inner,
                     const std::string& with) {
    return Encode(outer.tag, der.substr(outer.content, inner.start - outer.content) + with +
                                 der.substr(inner.end, outer.end - inner.end));
}

std::optional<std::string> Digest(const std::string& data, bool sha256) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return std::nullopt;
    HCRYPTHASH hash = 0;
    std::optional<std::string> value;
    if (CryptCreateHash(provider, sha256 ? CALG_SHA_256 : CALG_SHA1, 0, 0, &hash)) {
        BYTE bytes[64];
        DWORD size = sizeof bytes;
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()),
                          0) &&
            CryptGetHashParam(hash, HP_HASHVAL, bytes, &size, 0)) {
            value = std::string(reinterpret_cast<char*>(bytes), size);
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return value;
}

// An HTTP POST of an RFC 3161 request; the answer's body when the service said 200.
std::optional<std::string> Post(const std::wstring& url, const std::string& body) {
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return std::nullopt;
    std::optional<std::string> answer;
    HINTERNET session = WinHttpOpen(L"fake SignTool", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
    HINTERNET request = connection ? WinHttpOpenRequest(connection, L"POST", path[0] ? path : L"/", nullptr,
                                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                                   : nullptr;
    if (session) WinHttpSetTimeouts(session, 5000, 5000, 10000, 10000);
    const wchar_t headers[] = L"Content-Type: application/timestamp-query\r\n";
    DWORD status = 0;
    DWORD size = sizeof status;
    if (request &&
        WinHttpSendRequest(request, headers, static_cast<DWORD>(-1L), const_cast<char*>(body.data()),
                           static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) &&
        WinHttpReceiveResponse(request, nullptr) &&
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) &&
        status == 200) {
        std::string received;
        DWORD available = 0;
        while (WinHttpQueryDataAvailable(request, &available) && available > 0) {
            std::string chunk(available, '\0');
            DWORD read = 0;
            if (!WinHttpReadData(request, chunk.data(), available, &read) || read == 0) break;
            received.append(chunk, 0, read);
        }
        answer = received;
    }
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
    return answer;
}

// The token of an RFC 3161 timestamp of these bytes' digest, when the service grants one.
std::optional<std::string> AskForTimestamp(const std::wstring& service, const std::string& signedBytes,
                                           bool sha256) {
    const std::optional<std::string> digest = Digest(signedBytes, sha256);
    if (!digest) return std::nullopt;
    static const char kSha256[] = "\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01";
    static const char kSha1[] = "\x06\x05\x2B\x0E\x03\x02\x1A";
    const std::string algorithm = sha256 ? std::string(kSha256, 11) : std::string(kSha1, 7);
    const std::string imprint =
        Encode(0x30, Encode(0x30, algorithm + std::string("\x05\x00", 2)) + Encode(0x04, *digest));
    const std::string request = Encode(0x30, Encode(0x02, "\x01") + imprint + Encode(0x01, "\xFF"));
    const std::optional<std::string> answer = Post(service, request);
    if (!answer) return std::nullopt;
    const std::optional<Element> response = ReadElement(*answer, 0, answer->size());
    if (!response) return std::nullopt;
    const std::vector<Element> parts = Children(*answer, *response);
    if (parts.size() < 2) return std::nullopt;
    const std::vector<Element> status = Children(*answer, parts[0]);
    if (status.empty() || status[0].end - status[0].content != 1) return std::nullopt;
    const char granted = (*answer)[status[0].content];
    if (granted != 0 && granted != 1) return std::nullopt;
    return answer->substr(parts[1].start, parts[1].end - parts[1].start);
}

uint32_t Read32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void Write32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Timestamps the primary signature of a program file as SignTool's /tr does: the service
// stamps the digest of the signature's encrypted digest, and its token joins the signer's
// unauthenticated attributes. The file's own digest leaves out the certificate table, so the
// signature stays valid. An empty answer when it worked, otherwise what went wrong.
std::string TimestampForReal(const std::wstring& path, const std::wstring& service, bool sha256) {
    std::optional<std::string> file = ReadAll(path);
    if (!file || file->size() < 0x40) return "cannot read the file";
    const size_t pe = Read32(*file, 0x3C);
    if (pe + 24 + 2 > file->size() || file->compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return "not a program";
    const unsigned magic =
        static_cast<unsigned char>((*file)[pe + 24]) | (static_cast<unsigned char>((*file)[pe + 25]) << 8);
    const size_t security = pe + 24 + (magic == 0x20B ? 112 : 96) + 4 * 8;
    if (security + 8 > file->size()) return "not a program";
    const size_t table = Read32(*file, security);
    const size_t tableSize = Read32(*file, security + 4);
    if (table == 0 || table + tableSize != file->size() || tableSize < 8)
        return "no signature at the end of the file";
    const std::string der = file->substr(table + 8);
    const std::optional<Element> info = ReadElement(der, 0, der.size());
    if (!info) return "the signature cannot be read";
    const std::vector<Element> infoParts = Children(der, *info);
    if (infoParts.size() < 2) return "the signature cannot be read";
    const std::vector<Element> wrapped = Children(der, infoParts[1]);
    if (wrapped.empty()) return "the signature cannot be read";
    const Element& signedData = wrapped[0];
    const std::vector<Element> signedParts = Children(der, signedData);
    if (signedParts.empty() || signedParts.back().tag != 0x31) return "no signer";
    const Element& signers = signedParts.back();
    const std::vector<Element> signerList = Children(der, signers);
    if (signerList.empty()) return "no signer";
    const Element& signer = signerList[0];
    const std::vector<Element> signerParts = Children(der, signer);
    const Element* encryptedDigest = nullptr;
    for (const Element& part : signerParts) {
        if (part.tag == 0x04) encryptedDigest = &part;
    }
    if (!encryptedDigest) return "no signature value";
    const std::optional<std::string> token = AskForTimestamp(
        service, der.substr(encryptedDigest->content, encryptedDigest->end - encryptedDigest->content),
        sha256);
    if (!token) return "the timestamp service did not grant a timestamp";

    static const char kRfc3161Countersignature[] = "\x06\x0A\x2B\x06\x01\x04\x01\x82\x37\x03\x03\x01";
    const std::string attribute =
        Encode(0x30, std::string(kRfc3161Countersignature, 12) + Encode(0x31, *token));
    std::string newSigner;
    if (!signerParts.empty() && signerParts.back().tag == 0xA1) {
        const Element& unauthenticated = signerParts.back();
        newSigner = Replaced(
            der, signer, unauthenticated,
            Encode(0xA1, der.substr(unauthenticated.content, unauthenticated.end - unauthenticated.content) +
                             attribute));
    } else {
        newSigner = Encode(signer.tag,
                           der.substr(signer.content, signer.end - signer.content) + Encode(0xA1, attribute));
    }
    const std::string newSigners = Replaced(der, signers, signer, newSigner);
    const std::string newSignedData = Replaced(der, signedData, signers, newSigners);
    const std::string newWrapped = Replaced(der, infoParts[1], signedData, newSignedData);
    const std::string newInfo = Replaced(der, *info, infoParts[1], newWrapped);

    // WIN_CERTIFICATE: its length, revision 2.0, PKCS #7 signed data, padded to 8 bytes.
    std::string entry(8, '\0');
    entry += newInfo;
    entry.append((8 - entry.size() % 8) % 8, '\0');
    Write32(entry, 0, static_cast<uint32_t>(entry.size()));
    entry[4] = 0x00;
    entry[5] = 0x02;
    entry[6] = 0x02;
    entry[7] = 0x00;
    std::string stamped = file->substr(0, table) + entry;
    Write32(stamped, security + 4, static_cast<uint32_t>(entry.size()));
    return WriteAll(path, stamped) ? std::string() : "cannot write the file";
}

bool Listed(const std::wstring& list, const std::wstring& word) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(L' ', start);
        if (end == std::wstring::npos) end = list.size();
        if (list.compare(start, end - start, word) == 0 && end > start) return true;
        start = end + 1;
    }
    return false;
}

// The file's name without its folder.
std::wstring NameOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

class PreparedSigning {
  public:
    PreparedSigning(std::wstring copies, int call) : copies_(std::move(copies)), call_(call) {
        if (!copies_.empty() && copies_.back() != L'\\') copies_ += L'\\';
    }

    // Signs or timestamps every file of the command; SignTool's exit code.
    int Run(const Command& command) {
        const bool timestamp = command.verb == L"timestamp";
        if (!timestamp) Say(stdout, texts::kDoneAddingAdditionalStore);
        for (const std::wstring& file : command.files) {
            const std::string name = Utf8(file);
            if (!(timestamp ? Timestamp(command, file, name) : Sign(command, file, name))) ++errors_;
        }
        if (command.verbose && timestamp) {
            Say(stdout, Count(texts::kTimestampSummary, signed_, warnings_, errors_));
        } else if (command.verbose) {
            Say(stdout, Count(texts::kSignSummary, signed_, warnings_, errors_));
        } else if (errors_ > 0) {
            Say(stdout, Count(texts::kErrorCount, signed_, warnings_, errors_));
        }
        return errors_ > 0 ? 1 : 0;
    }

  private:
    // Whether the test made the service fail in this call for this file.
    bool MadeToFail(const std::wstring& service, const std::wstring& file) const {
        if (!Listed(Environment(L"VELLUMOR_FAKE_SIGNTOOL_DOWN"), service)) return false;
        const std::wstring until = Environment(L"VELLUMOR_FAKE_SIGNTOOL_DOWN_UNTIL_CALL");
        if (!until.empty() && call_ + 1 >= std::wcstol(until.c_str(), nullptr, 10)) return false;
        const std::wstring files = Environment(L"VELLUMOR_FAKE_SIGNTOOL_DOWN_FILES");
        return files.empty() || Listed(files, NameOf(file));
    }

    // Whether the service fails, as the test chose or as it answers.
    bool Down(const std::wstring& service, const std::wstring& file) {
        if (MadeToFail(service, file)) return true;
        if (Environment(L"VELLUMOR_FAKE_SIGNTOOL_ASK").empty()) return false;
        return !AskForTimestamp(service, "a signature", true);
    }

    bool Is(const std::string& bytes, const wchar_t* copy) {
        const std::optional<std::string> prepared = ReadAll(copies_ + copy);
        return prepared && *prepared == bytes;
    }

    bool PutInPlace(const wchar_t* copy, const std::wstring& file, const std::string& name) {
        const std::optional<std::string> prepared = ReadAll(copies_ + copy);
        if (prepared && WriteAll(file, *prepared)) return true;
        Say(stderr, "SignTool Error: fake SignTool could not write " + name + "\r\n");
        return false;
    }

    bool Sign(const Command& command, const std::wstring& file, const std::string& name) {
        const std::string input = ReadAll(file).value_or(std::string());
        const wchar_t* unstamped = L"signed.exe";
        const wchar_t* stamped = command.rfc3161 ? L"timestamped.exe" : L"timestamped-authenticode.exe";
        if (command.appended && Is(input, L"sha1.exe")) {
            unstamped = L"appended.exe";
            stamped = L"appended-timestamped.exe";
        } else if (command.appended && !Is(input, L"unsigned.exe")) {
            Say(stderr,
                "SignTool Error: fake SignTool has no copy to append a signature to " + name + "\r\n");
            return false;
        }
        if (command.service.empty() || !Down(command.service, file)) {
            if (!PutInPlace(command.service.empty() ? unstamped : stamped, file, name)) return false;
            Say(stdout, About(texts::kSuccessfullySigned, name));
            ++signed_;
            return true;
        }
        // SignTool keeps the signature it made when only the timestamp failed, and says so.
        if (Environment(L"VELLUMOR_FAKE_SIGNTOOL_UNTOUCHED").empty()) {
            if (!PutInPlace(unstamped, file, name)) return false;
            Say(stderr, texts::kServerUnreachable);
            Say(stderr, About(texts::kSignedWithoutTimestamp, name));
            ++warnings_;
        } else {
            Say(stderr, texts::kServerUnreachableEarlier);
            Say(stderr, About(texts::kSignFailed, name));
        }
        return false;
    }

    bool Timestamp(const Command& command, const std::wstring& file, const std::string& name) {
        const std::string input = ReadAll(file).value_or(std::string());
        const bool asked = !Environment(L"VELLUMOR_FAKE_SIGNTOOL_ASK").empty();
        if (MadeToFail(command.service, file)) {
            Say(stderr, About(texts::kTimestampFailed, name));
            return false;
        }
        if (asked && command.rfc3161 && command.signatureIndex == 0) {
            const std::string problem = TimestampForReal(file, command.service, command.sha256Timestamp);
            if (!problem.empty()) {
                Say(stdout, "fake SignTool: " + problem + "\r\n");
                Say(stderr, About(texts::kTimestampFailed, name));
                return false;
            }
        } else if (asked && Down(command.service, file)) {
            Say(stderr, About(texts::kTimestampFailed, name));
            return false;
        } else if (command.signatureIndex == 0 && Is(input, L"signed.exe")) {
            if (!PutInPlace(command.rfc3161 ? L"timestamped.exe" : L"timestamped-authenticode.exe", file,
                            name))
                return false;
        } else if (command.signatureIndex == 1 && Is(input, L"appended.exe")) {
            if (!PutInPlace(L"appended-timestamped.exe", file, name)) return false;
        } else {
            Say(stderr, "SignTool Error: fake SignTool has no copy to timestamp signature " +
                            std::to_string(command.signatureIndex) + " of " + name + "\r\n");
            return false;
        }
        Say(stdout, About(texts::kSuccessfullyTimestamped, name));
        ++signed_;
        return true;
    }

    std::wstring copies_;
    int call_;  // this call's number, from 0
    // The files of the command signed (or timestamped), signed with a warning, failed.
    int signed_ = 0;
    int warnings_ = 0;
    int errors_ = 0;
};

}  // namespace

int main() {
    // SignTool's texts carry their own line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::wstring record = Environment(L"VELLUMOR_FAKE_SIGNTOOL_RECORD");
    // Several copies may start at the same moment (one per file). Wine's appending writes are
    // not atomic across processes, and each call's number comes from the lines before it: the
    // count and the append happen under one lock.
    HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\VellumorFakeSignToolRecord");
    if (lock) WaitForSingleObject(lock, INFINITE);
    const int call = record.empty() ? 0 : EarlierCalls(record);
    const int code =
        std::wcstol(EntryForCall(Environment(L"VELLUMOR_FAKE_SIGNTOOL_EXITS"), call).c_str(), nullptr, 10);

    // Held, and gone with the process, while this call signs.
    HANDLE busy = INVALID_HANDLE_VALUE;
    bool overlapping = false;
    if (const std::wstring marker = Environment(L"VELLUMOR_FAKE_SIGNTOOL_BUSY"); !marker.empty()) {
        busy = CreateFileW(marker.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        overlapping = busy == INVALID_HANDLE_VALUE;
    }

    if (!record.empty()) {
        HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            std::fprintf(stderr, "fake SignTool: cannot open the record %s (error %lu)\n",
                         Utf8(record).c_str(), error);
            return 99;
        }
        // cmd.exe leaves the spaces before a redirection at the end of the command line; outside
        // quotes they belong to no argument, so the record leaves them out.
        std::wstring commandLine = GetCommandLineW();
        commandLine.erase(commandLine.find_last_not_of(L" \t") + 1);
        const std::string line = (overlapping ? "(overlapping) " : "") + Utf8(commandLine) + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    Sleep(std::wcstoul(Environment(L"VELLUMOR_FAKE_SIGNTOOL_MILLISECONDS").c_str(), nullptr, 10));
    HoldWhileThere(Environment(L"VELLUMOR_FAKE_SIGNTOOL_HOLD"));
    const std::wstring error = EntryForCall(Environment(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS"), call);
    const std::wstring copies = Environment(L"VELLUMOR_FAKE_SIGNTOOL_COPIES");
    if (!copies.empty() && error.empty()) {
        // Signs as the command asks; the exit code is what came of it.
        const int signedCode = PreparedSigning(copies, call).Run(ParseCommand());
        if (busy != INVALID_HANDLE_VALUE) CloseHandle(busy);
        Say(stdout, "fake SignTool: call " + std::to_string(call + 1) + ", exit code " +
                        std::to_string(signedCode) + "\r\n");
        return signedCode;
    }
    if (busy != INVALID_HANDLE_VALUE) CloseHandle(busy);
    Say(stdout,
        "fake SignTool: call " + std::to_string(call + 1) + ", exit code " + std::to_string(code) + "\r\n");
    PrintError(error);
    if (const std::wstring says = Environment(L"VELLUMOR_FAKE_SIGNTOOL_SAYS"); !says.empty())
        Say(stderr, ReadAll(says).value_or("fake SignTool: cannot read what to say\r\n"));
    return code;
}
