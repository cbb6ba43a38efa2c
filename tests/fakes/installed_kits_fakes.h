#pragma once
// A made-up computer for finding SignTool: a registry value, folders and an architecture.

#include <map>
#include <optional>
#include <vector>

#include "platform/installed_kits.h"

namespace vellumor::testing {

class FakeInstalledKits : public InstalledKits {
  public:
    std::optional<Text> kitsRoot;
    std::map<Text, std::vector<Text>> folders;  // a folder path ending with "\" to its folders
    MachineArchitecture architecture = MachineArchitecture::X64;
    std::vector<Text> listed;  // every folder asked for

    std::optional<Text> KitsRoot() override { return kitsRoot; }
    std::vector<Text> FolderNames(const Text& folder) override {
        listed.push_back(folder);
        auto found = folders.find(folder);
        return found == folders.end() ? std::vector<Text>() : found->second;
    }
    MachineArchitecture NativeArchitecture() override { return architecture; }
};

}  // namespace vellumor::testing
