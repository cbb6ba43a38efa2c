#include "project/document_state.h"

namespace vellumor {

void DocumentState::UpdateCaption() {
    Text name = projectFile_.empty() ? Text(u"Untitled") : FileNamePart(projectFile_);
    caption_.SetCaption(baseCaption_ + u" - " + name + (modified_ ? u" *" : u""));
}

void DocumentState::SetModified() {
    if (modified_) return;
    modified_ = true;
    UpdateCaption();
}

void DocumentState::Settle(Text projectFile) {
    projectFile_ = std::move(projectFile);
    modified_ = false;
    UpdateCaption();
}

}  // namespace vellumor
