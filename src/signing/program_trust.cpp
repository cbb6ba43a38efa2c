#include "signing/program_trust.h"

#include "signing/project_values.h"
#include "signing/sign_command.h"

namespace vellumor {

namespace {

// cmd.exe runs a program named without an extension by adding one (signtool.bat, say),
// and the loader loads a library named without one as name.dll: in both cases the file
// that would be checked is not the one that runs. A name ending in a dot is read in yet
// other ways. Such a file is never taken as verified.
bool NamesItsExtension(TextView path) {
    // Both programs take a forward slash for a backslash.
    const size_t separator = path.find_last_of(u"\\/:");
    const TextView name = separator == TextView::npos ? path : path.substr(separator + 1);
    const size_t dot = name.rfind(u'.');
    return dot != TextView::npos && dot + 1 < name.size();
}

Text Question(const Text& fullPath, bool signTool) {
    if (signTool) {
        return u"SignTool at " + fullPath +
               u" carries no valid digital signature. A project file can name any program here. "
               u"Run it anyway?";
    }
    return u"The signing library " + fullPath +
           u" carries no valid digital signature. Let SignTool load it anyway?";
}

}  // namespace

bool ProgramTrust::MayStart(const ProjectValues& values) {
    if (!MayUse(Trim(values.signToolLocation), Use::Run)) return false;
    // The library counts only where the command line names it: no PFX file, cloud signing.
    const CertificateChoice& certificate = values.certificate;
    if (Trim(values.pfxLocation).empty() && certificate.kind == CertificateKind::Cloud) {
        return MayUse(Trim(certificate.signingLibrary), Use::Load);
    }
    return true;
}

std::optional<bool> ProgramTrust::Verifies(const Text& path, const Text& fullPath) {
    if (!NamesItsExtension(path)) return false;
    const SignatureCheck check = signatures_.Check(fullPath);
    if (!check.opened) return std::nullopt;
    return check.code == 0;
}

bool ProgramTrust::MayUse(const Text& path, Use use) {
    const Text fullPath = files_.FullPath(path);
    const std::optional<FileStamp> stamp = files_.Stamp(fullPath);

    Known* known = nullptr;
    if (auto found = known_.find(fullPath); found != known_.end()) {
        if (stamp && found->second.stamp == *stamp) {
            known = &found->second;
        } else {
            known_.erase(found);
        }
    }
    Known unkept;
    if (!known) {
        const std::optional<bool> verified = Verifies(path, fullPath);
        unkept.verified = verified.value_or(false);
        // A verdict is kept only with a stamp to keep it by, and only when the file could
        // be opened: a file locked for a moment says nothing about its signature.
        if (stamp && verified) {
            unkept.stamp = *stamp;
            known = &known_.emplace(fullPath, unkept).first->second;
        } else {
            known = &unkept;
        }
    }
    if (known->verified) return true;

    if (known->sha256.empty()) {
        // Unreadable content has no digest: nothing can be remembered, and the question
        // comes at every click.
        FileDigest digest = files_.Sha256(fullPath);
        if (digest.status.ok()) known->sha256 = std::move(digest.sha256);
    }
    if (trusted_.Contains(fullPath, known->sha256)) return true;

    if (boxes_.ConfirmRisk(Question(fullPath, use == Use::Run)) != Answer::Yes) return false;
    // A Yes that cannot be kept (a path longer than a registry value name, a registry that
    // refuses the write) still lets this run go on; the question simply comes again.
    if (!known->sha256.empty()) trusted_.Add(fullPath, known->sha256);
    return true;
}

}  // namespace vellumor
