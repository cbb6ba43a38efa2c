#include "console/console_job_values.h"

#include "console/file_patterns.h"
#include "project/project_file_io.h"

namespace vellumor {

JobValues ValuesForCommand(const ConsoleCommand& command, ConsoleServices& services) {
    ProjectValues values;
    if (!command.project.empty()) {
        const ProjectReading& reading = services.project;
        std::optional<ProjectValues> read = ReadProjectFile(command.project, reading.storage, reading.codec,
                                                            reading.compare, reading.protection);
        if (!read) return {std::nullopt, u"Error opening " + command.project};
        values = std::move(*read);
    }
    if (!command.files.empty()) {
        ChosenFiles chosen = ChooseFiles(command.files, services.files, services.folders);
        if (!chosen.error.empty()) return {std::nullopt, std::move(chosen.error)};
        values.files = std::move(chosen.files);
    }
    if (!command.exclusions.empty()) {
        values.files = ExcludeFiles(values.files, command.exclusions, services.identity);
        if (values.files.empty()) {
            return {std::nullopt, command.kind == ConsoleCommandKind::Verify
                                      ? u"Nothing left to check after --exclude"
                                      : u"Nothing left to sign after --exclude"};
        }
    }
    if (!command.passwordVariable.empty()) {
        const Text& name = command.passwordVariable;
        std::optional<Text> password = services.environment.Value(name);
        if (!password) return {std::nullopt, u"The environment variable " + name + u" is not set"};
        if (password->empty()) return {std::nullopt, u"The environment variable " + name + u" is empty"};
        values.pfxPassword = std::move(*password);
        // The project's own password, even one this account cannot read, is not used.
        values.unreadablePassword.clear();
    }
    return {std::move(values), {}};
}

SignerThumbprints ExpectedSigners(const ConsoleCommand& command, const ProjectValues& values) {
    if (!command.signers.empty()) return command.signers;
    const CertificateChoice& certificate = values.certificate;
    if (command.project.empty() || !Trim(values.pfxLocation).empty() ||
        certificate.kind != CertificateKind::Store || !IsThumbprint(certificate.thumbprint)) {
        return {};
    }
    // The rows compare thumbprints as the system writes them: upper case, as --signer's are.
    return {*ThumbprintFromCommandLine(certificate.thumbprint)};
}

}  // namespace vellumor
