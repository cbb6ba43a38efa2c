#pragma once
// Certificates the Windows-side tests make for themselves: self-signed, with a key in a key
// container of the test, added to the current user's or the machine's "My" store.

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text.h"
#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32::test_certificates {

inline SYSTEMTIME Day(WORD year, WORD month, WORD day) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = 12;
    return time;
}

struct Made {
    Text name;
    Text thumbprint;
};

// Makes self-signed certificates whose keys live in one key container of this test.
class CertificateMaker {
  public:
    CertificateMaker() {
        container_ = L"Vellumor test " + ToWide(test_files::UniqueSuffix());
        ok_ = CryptAcquireContextW(&provider_, container_.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                   CRYPT_NEWKEYSET) &&
              CryptGenKey(provider_, AT_SIGNATURE, (2048u << 16) | CRYPT_EXPORTABLE, &key_);
    }
    ~CertificateMaker() {
        if (key_) CryptDestroyKey(key_);
        if (provider_) CryptReleaseContext(provider_, 0);
        HCRYPTPROV gone = 0;
        CryptAcquireContextW(&gone, container_.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                             CRYPT_DELETEKEYSET);
    }
    CertificateMaker(const CertificateMaker&) = delete;
    CertificateMaker& operator=(const CertificateMaker&) = delete;

    bool ok() const { return ok_; }

    // usage: an extended key usage OID, or nullptr for a certificate without the extension.
    // withKey false: the store gets the certificate's bytes alone, with no link to a key.
    Made Add(const Text& name, const char* usage, SYSTEMTIME from, SYSTEMTIME to, bool withKey,
             DWORD storeLocation = CERT_SYSTEM_STORE_CURRENT_USER) {
        std::wstring subject = L"CN=" + ToWide(name);
        BYTE encodedName[512];
        CERT_NAME_BLOB nameBlob{sizeof encodedName, encodedName};
        EXPECT_TRUE(CertStrToNameW(X509_ASN_ENCODING, subject.c_str(), CERT_X500_NAME_STR, nullptr,
                                   encodedName, &nameBlob.cbData, nullptr));

        LPSTR usages[] = {const_cast<LPSTR>(usage)};
        CERT_ENHKEY_USAGE usageList{1, usages};
        BYTE encodedUsage[256];
        DWORD usageSize = sizeof encodedUsage;
        CERT_EXTENSION extension{const_cast<LPSTR>(szOID_ENHANCED_KEY_USAGE), FALSE, {}};
        CERT_EXTENSIONS extensions{0, &extension};
        if (usage) {
            EXPECT_TRUE(CryptEncodeObject(X509_ASN_ENCODING, X509_ENHANCED_KEY_USAGE, &usageList,
                                          encodedUsage, &usageSize));
            extension.Value = {usageSize, encodedUsage};
            extensions.cExtension = 1;
        }

        CRYPT_KEY_PROV_INFO keyInfo{};
        keyInfo.pwszContainerName = container_.data();
        keyInfo.pwszProvName = const_cast<LPWSTR>(MS_ENH_RSA_AES_PROV_W);
        keyInfo.dwProvType = PROV_RSA_AES;
        keyInfo.dwKeySpec = AT_SIGNATURE;
        CRYPT_ALGORITHM_IDENTIFIER algorithm{const_cast<LPSTR>(szOID_RSA_SHA256RSA), {}};
        const CERT_CONTEXT* made = CertCreateSelfSignCertificate(provider_, &nameBlob, 0, &keyInfo,
                                                                 &algorithm, &from, &to, &extensions);
        EXPECT_NE(made, nullptr) << "CertCreateSelfSignCertificate: " << GetLastError();
        if (!made) return {};

        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, storeLocation, L"My");
        EXPECT_NE(store, nullptr);
        BOOL added =
            withKey ? CertAddCertificateContextToStore(store, made, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
                    : CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, made->pbCertEncoded,
                                                       made->cbCertEncoded, CERT_STORE_ADD_REPLACE_EXISTING,
                                                       nullptr);
        EXPECT_TRUE(added) << GetLastError();
        CertCloseStore(store, 0);

        BYTE hash[20];
        DWORD size = sizeof hash;
        EXPECT_TRUE(CertGetCertificateContextProperty(made, CERT_SHA1_HASH_PROP_ID, hash, &size));
        CertFreeCertificateContext(made);
        std::string hex;
        for (BYTE b : hash) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", b);
            hex += digits;
        }
        return {name, Utf8ToText(hex)};
    }

  private:
    std::wstring container_;
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
    bool ok_ = false;
};

inline void Remove(const Made& made, DWORD storeLocation = CERT_SYSTEM_STORE_CURRENT_USER) {
    BYTE hash[20];
    for (size_t i = 0; i < 20; ++i)
        hash[i] = static_cast<BYTE>(std::stoi(TextToUtf8(made.thumbprint.substr(2 * i, 2)), nullptr, 16));
    CRYPT_HASH_BLOB blob{sizeof hash, hash};
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, storeLocation, L"My");
    ASSERT_NE(store, nullptr);
    const CERT_CONTEXT* context =
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(CertDeleteCertificateFromStore(context));  // frees the context too
    // Wine's system store forgets a deletion that is not committed before it closes.
    EXPECT_TRUE(CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr));
    CertCloseStore(store, 0);
}

}  // namespace vellumor::win32::test_certificates
