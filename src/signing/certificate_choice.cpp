#include "signing/certificate_choice.h"

#include <utility>

#include "signing/certificate_expiry.h"
#include "signing/project_values.h"
#include "signing/sign_command.h"

namespace vellumor {

CertificateChoice StoreCertificate(Text thumbprint, StoreLocation store) {
    CertificateChoice choice;
    choice.kind = CertificateKind::Store;
    choice.thumbprint = std::move(thumbprint);
    choice.store = store;
    return choice;
}

CertificateChoice CloudSigning(Text signingLibrary, Text metadataFile) {
    CertificateChoice choice;
    choice.kind = CertificateKind::Cloud;
    choice.signingLibrary = std::move(signingLibrary);
    choice.metadataFile = std::move(metadataFile);
    return choice;
}

bool IsThumbprint(TextView text) {
    if (text.size() != 40) return false;
    for (char16_t c : text) {
        bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!hex) return false;
    }
    return true;
}

Text CertificateOptions(const CertificateChoice& choice, bool hasPfxFile, Quoting quoting) {
    if (hasPfxFile) return u"/a ";
    switch (choice.kind) {
        case CertificateKind::Store: {
            // Hex digits only: nothing in it that quoting would have to protect.
            Text options = u"/sha1 " + choice.thumbprint + u" ";
            if (choice.store == StoreLocation::LocalMachine) options += u"/sm ";
            return options;
        }
        case CertificateKind::Cloud:
            return u"/dlib " + Quoted(Trim(choice.signingLibrary), quoting) + u" /dmdf " +
                   Quoted(Trim(choice.metadataFile), quoting) + u" ";
        case CertificateKind::Auto:
            break;
    }
    return u"/a ";
}

std::optional<CertificateInfo> FindChosenCertificate(const CertificateChoice& choice,
                                                     CertificateStore& store) {
    if (!IsThumbprint(choice.thumbprint)) return std::nullopt;
    return store.Find(choice.thumbprint, choice.store);
}

std::optional<Text> CertificateProblem(const ProjectValues& values, FileSystem& files,
                                       CertificateStore& store) {
    if (!Trim(values.pfxLocation).empty()) return std::nullopt;
    const CertificateChoice& choice = values.certificate;
    switch (choice.kind) {
        case CertificateKind::Store:
            if (!FindChosenCertificate(choice, store)) {
                return Text(u"The chosen certificate is no longer in the certificate store");
            }
            break;
        case CertificateKind::Cloud:
            // SignTool loads the library into its own process: it must be the file named.
            for (const Text* path : {&choice.signingLibrary, &choice.metadataFile}) {
                Text trimmed = Trim(*path);
                if (!files.FileExists(trimmed)) return u"Cannot find " + trimmed;
            }
            break;
        case CertificateKind::Auto:
            break;
    }
    return std::nullopt;
}

Text CertificateCueText(const CertificateChoice& choice, CertificateStore& store, UtcTime now) {
    switch (choice.kind) {
        case CertificateKind::Store: {
            std::optional<CertificateInfo> found = FindChosenCertificate(choice, store);
            // A certificate gone from its store still shows which one was chosen; Sign
            // Files reports that it is gone.
            if (!found) return u"Certificate store: " + choice.thumbprint;
            return u"Certificate store: " + found->issuedTo + u", expires " +
                   ExpiresText(found->expires, found->validUntil, now);
        }
        case CertificateKind::Cloud:
            return u"Cloud signing: " + FileNamePart(Trim(choice.metadataFile));
        case CertificateKind::Auto:
            break;
    }
    return u"Let SignTool choose the certificate";
}

}  // namespace vellumor
