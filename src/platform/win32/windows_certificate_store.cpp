#include "platform/win32/windows_certificate_store.h"

#include <array>
#include <memory>
#include <type_traits>

#include "platform/win32/wide.h"

// wincrypt.h needs <windows.h> before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

namespace vellumor::win32 {

namespace {

struct StoreCloser {
    void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};
using UniqueStore = std::unique_ptr<std::remove_pointer_t<HCERTSTORE>, StoreCloser>;

struct ContextFreer {
    void operator()(const CERT_CONTEXT* context) const { CertFreeCertificateContext(context); }
};
using UniqueContext = std::unique_ptr<const CERT_CONTEXT, ContextFreer>;

UniqueStore OpenMyStore(StoreLocation store) {
    DWORD location = store == StoreLocation::LocalMachine ? CERT_SYSTEM_STORE_LOCAL_MACHINE
                                                          : CERT_SYSTEM_STORE_CURRENT_USER;
    // Read-only: a user without administrator rights may still read the machine's store.
    return UniqueStore(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
                                     L"My"));
}

bool HasProperty(const CERT_CONTEXT* context, DWORD property) {
    DWORD size = 0;
    return CertGetCertificateContextProperty(context, property, nullptr, &size) != FALSE;
}

// Told by the properties alone: asking the key's provider could wake a token's PIN prompt
// for every certificate listed.
bool HasPrivateKey(const CERT_CONTEXT* context) {
    return HasProperty(context, CERT_KEY_PROV_INFO_PROP_ID) || HasProperty(context, CERT_KEY_CONTEXT_PROP_ID);
}

// SignTool accepts a certificate whose extended key usage names code signing, or that has
// none at all (valid for every use).
bool MaySignCode(const CERT_CONTEXT* context) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(context, 0, nullptr, &size)) {
        return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
    }
    auto buffer = std::make_unique<BYTE[]>(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.get());
    if (!CertGetEnhancedKeyUsage(context, 0, usage, &size)) return false;
    if (usage->cUsageIdentifier == 0) {
        // No entries with CRYPT_E_NOT_FOUND means every use; otherwise no use at all.
        return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
    }
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
        if (std::string_view(usage->rgpszUsageIdentifier[i]) == szOID_PKIX_KP_CODE_SIGNING) return true;
    }
    return false;
}

Text NameOf(const CERT_CONTEXT* context, DWORD flags) {
    DWORD length = CertGetNameStringW(context, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, nullptr, 0);
    std::wstring name(length, L'\0');
    length = CertGetNameStringW(context, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name.data(), length);
    name.resize(length > 0 ? length - 1 : 0);  // the count includes the terminating NUL
    return FromWide(name);
}

Text ThumbprintOf(const CERT_CONTEXT* context) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    if (!CertGetCertificateContextProperty(context, CERT_SHA1_HASH_PROP_ID, hash, &size)) return Text();
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    Text text;
    for (DWORD i = 0; i < size; ++i) {
        text += kDigits[hash[i] >> 4];
        text += kDigits[hash[i] & 0xF];
    }
    return text;
}

// The last day of validity as the user's calendar shows it, in local time.
void SetExpiry(const FILETIME& notAfter, CertificateInfo& info) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&notAfter, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        local = utc;
    }
    info.expiryDate = {local.wYear, local.wMonth, local.wDay};
    wchar_t date[128];
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr) > 0) {
        info.expires = FromWide(date);
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    info.expired = CompareFileTime(&notAfter, &now) < 0;
}

std::optional<CertificateInfo> Describe(const CERT_CONTEXT* context, StoreLocation store) {
    if (!HasPrivateKey(context) || !MaySignCode(context)) return std::nullopt;
    CertificateInfo info;
    info.issuedTo = NameOf(context, 0);
    info.issuedBy = NameOf(context, CERT_NAME_ISSUER_FLAG);
    SetExpiry(context->pCertInfo->NotAfter, info);
    info.thumbprint = ThumbprintOf(context);
    info.store = store;
    return info;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The hash a thumbprint of exactly 40 hex digits stands for; nothing for any other text.
std::optional<std::array<BYTE, 20>> HashOf(const Text& thumbprint) {
    std::array<BYTE, 20> hash{};
    if (thumbprint.size() != 2 * hash.size()) return std::nullopt;
    for (size_t i = 0; i < hash.size(); ++i) {
        int high = HexValue(thumbprint[2 * i]);
        int low = HexValue(thumbprint[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        hash[i] = static_cast<BYTE>(high * 16 + low);
    }
    return hash;
}

// The certificate List would show with this thumbprint; the store must stay open while
// the context is used.
UniqueContext FindListed(HCERTSTORE opened, const Text& thumbprint, StoreLocation store) {
    std::optional<std::array<BYTE, 20>> hash = HashOf(thumbprint);
    if (!opened || !hash) return nullptr;
    CRYPT_HASH_BLOB blob{static_cast<DWORD>(hash->size()), hash->data()};
    UniqueContext context(CertFindCertificateInStore(opened, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                     CERT_FIND_SHA1_HASH, &blob, nullptr));
    if (!context || !Describe(context.get(), store)) return nullptr;
    return context;
}

}  // namespace

std::vector<CertificateInfo> WindowsCertificateStore::List() {
    std::vector<CertificateInfo> listed;
    for (StoreLocation store : {StoreLocation::CurrentUser, StoreLocation::LocalMachine}) {
        UniqueStore opened = OpenMyStore(store);
        if (!opened) continue;
        // The enumeration frees each context when it hands out the next one.
        const CERT_CONTEXT* context = nullptr;
        while ((context = CertEnumCertificatesInStore(opened.get(), context)) != nullptr) {
            if (std::optional<CertificateInfo> info = Describe(context, store))
                listed.push_back(std::move(*info));
        }
    }
    return listed;
}

std::optional<CertificateInfo> WindowsCertificateStore::Find(const Text& thumbprint, StoreLocation store) {
    UniqueStore opened = OpenMyStore(store);
    UniqueContext context = FindListed(opened.get(), thumbprint, store);
    if (!context) return std::nullopt;
    return Describe(context.get(), store);
}

Status WindowsCertificateStore::ShowDetails(const Text& thumbprint, StoreLocation store, NativeWindow owner) {
    using ViewContext = BOOL(WINAPI*)(DWORD, const void*, HWND, LPCWSTR, DWORD, void*);
    // Loaded once and kept: the dialog is rare, and most runs never need the DLL.
    static HMODULE cryptui = LoadLibraryExW(L"cryptui.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!cryptui) return LastError();
    auto view = reinterpret_cast<ViewContext>(
        reinterpret_cast<void*>(GetProcAddress(cryptui, "CryptUIDlgViewContext")));
    if (!view) return LastError();

    UniqueStore opened = OpenMyStore(store);
    UniqueContext context = FindListed(opened.get(), thumbprint, store);
    if (!context) return Status::Error(ErrorText(static_cast<DWORD>(CRYPT_E_NOT_FOUND)));
    constexpr DWORD kCertificateContext = 1;  // CERT_STORE_CERTIFICATE_CONTEXT
    if (!view(kCertificateContext, context.get(), static_cast<HWND>(owner), nullptr, 0, nullptr)) {
        // Closing the dialog is no failure; only a dialog that could not be shown is.
        DWORD error = GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_CANCELLED) return Status::Error(ErrorText(error));
    }
    return Status::Ok();
}

}  // namespace vellumor::win32
