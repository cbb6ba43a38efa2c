#pragma once
// A stand-in for the certificate stores: it lists what the test put in and records which
// certificates' details were asked for.

#include <vector>

#include "platform/certificate_store.h"

namespace vellumor::testing {

class FakeCertificateStore : public CertificateStore {
  public:
    std::vector<CertificateInfo> certificates;  // as List answers
    struct DetailsRequest {
        Text thumbprint;
        StoreLocation store;
        NativeWindow owner;
        bool operator==(const DetailsRequest&) const = default;
    };
    std::vector<DetailsRequest> detailsShown;
    Status detailsAnswer = Status::Ok();

    std::vector<CertificateInfo> List() override { return certificates; }

    std::optional<CertificateInfo> Find(const Text& thumbprint, StoreLocation store) override {
        for (const CertificateInfo& certificate : certificates) {
            if (certificate.store == store && SameHex(certificate.thumbprint, thumbprint)) return certificate;
        }
        return std::nullopt;
    }

    Status ShowDetails(const Text& thumbprint, StoreLocation store, NativeWindow owner) override {
        detailsShown.push_back({thumbprint, store, owner});
        return detailsAnswer;
    }

  private:
    static bool SameHex(const Text& a, const Text& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            auto upper = [](char16_t c) { return c >= u'a' && c <= u'f' ? char16_t(c - 32) : c; };
            if (upper(a[i]) != upper(b[i])) return false;
        }
        return true;
    }
};

}  // namespace vellumor::testing
