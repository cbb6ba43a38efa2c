#pragma once

#include "platform/certificate_store.h"

namespace vellumor::win32 {

// The "My" system stores through crypt32, opened read-only for every call so that a
// certificate added or removed meanwhile (a token plugged in, say) is seen at once. The
// details dialog comes from cryptui.dll, loaded the first time it is asked for.
class WindowsCertificateStore : public CertificateStore {
  public:
    std::vector<CertificateInfo> List() override;
    std::optional<CertificateInfo> Find(const Text& thumbprint, StoreLocation store) override;
    Status ShowDetails(const Text& thumbprint, StoreLocation store, NativeWindow owner) override;
};

}  // namespace vellumor::win32
