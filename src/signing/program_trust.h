#pragma once
// Whether Sign Files may run the SignTool a project names and, with cloud signing, let it
// load the signing library the project names. A project file can come from anybody and
// name any program (a share, a folder beside the project): every genuine SignTool and
// vendor's signing library carries a valid Authenticode signature, so a file that passes
// the system's verification runs without a word, and any other is run only after the user
// said Yes to exactly that file. The Yes is remembered per user (TrustedPrograms) by the
// file's full path and the SHA-256 of its content.
//
// The check must cost milliseconds at every click: within one session the verdict on a
// path is kept while the file's stamp (size, last write, which file) stays the same, so a
// signed SignTool is verified once and then only looked at.

#include <map>
#include <optional>

#include "platform/file_identity.h"
#include "platform/message_boxes.h"
#include "platform/registry.h"
#include "platform/signature_checker.h"
#include "signing/trusted_programs.h"

namespace vellumor {

struct ProjectValues;

struct ProgramTrustServices {
    SignatureChecker& signatures;
    FileIdentity& files;
    Registry& registry;  // HKEY_CURRENT_USER, for the remembered answers
    MessageBoxes& boxes;
};

class ProgramTrust {
  public:
    explicit ProgramTrust(ProgramTrustServices services)
        : signatures_(services.signatures),
          files_(services.files),
          boxes_(services.boxes),
          trusted_(services.registry) {}

    // Looks at SignTool (the trimmed location, as the run will start it), then, when the
    // values sign through a cloud signing service, at the signing library; asks about each
    // one that is not signed and not trusted, in that order. True when both may be used;
    // false as soon as the user answers No. Call it after every other check of the run,
    // before anything is copied or started; the files must exist.
    bool MayStart(const ProjectValues& values);

  private:
    enum class Use { Run, Load };
    bool MayUse(const Text& path, Use use);
    // The system's verdict on the file; nothing when it could not be opened.
    std::optional<bool> Verifies(const Text& path, const Text& fullPath);

    // What is known of a file within this session, valid while its stamp is the same.
    struct Known {
        FileStamp stamp;
        bool verified = false;
        Text sha256;  // of an unverified file, once computed
    };
    // By full path: a second spelling of the same path costs one more check, nothing else.
    std::map<Text, Known> known_;

    SignatureChecker& signatures_;
    FileIdentity& files_;
    MessageBoxes& boxes_;
    TrustedPrograms trusted_;
};

}  // namespace vellumor
