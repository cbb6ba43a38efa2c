#include "main_window/folder_addition.h"

#include <set>
#include <utility>

#include "main_window/main_form_actions.h"
#include "signing/folder_walk.h"
#include "signing/signable_files.h"

namespace vellumor {

// One addition, shared by the window's thread and the work's.
struct FolderAddition::Run {
    FileListView* list;
    AdditionProgress* progress;
    Text firstFolder;
    std::atomic<bool> stopped{false};
    // Set on the work's thread before the last piece is handed back, read in that piece.
    size_t added = 0;
    Text unreadable;
};

namespace {

std::optional<FileKey> KeyOf(const std::optional<FileStamp>& stamp) {
    if (!stamp) return std::nullopt;
    return stamp->Key();
}

}  // namespace

FolderAddition::~FolderAddition() { Stop(); }

void FolderAddition::Stop() {
    if (!current_) return;
    current_->stopped = true;
    AdditionProgress* progress = current_->progress;
    current_.reset();
    progress->AdditionEnded();
}

void FolderAddition::Add(std::vector<AdditionItem> items, FileListView& list, AdditionProgress& progress) {
    if (current_ || items.empty()) return;
    auto run = std::make_shared<Run>();
    run->list = &list;
    run->progress = &progress;
    for (const AdditionItem& item : items) {
        if (item.folder) {
            run->firstFolder = item.path;
            break;
        }
    }
    // The list as it is now: what the work compares the files it finds with.
    std::vector<Text> listed;
    listed.reserve(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) listed.push_back(list.Entry(i));

    FolderListing& listing = s_.listing;
    FileIdentity& identity = s_.identity;
    auto work = [run, items = std::move(items), listed = std::move(listed), &listing,
                 &identity](const BackgroundWork::HandBack& handBack) {
        // Which files the list holds: by identity, whatever the spelling of their paths.
        std::set<FileKey> held;
        for (const Text& entry : listed) {
            if (run->stopped) return;
            if (std::optional<FileKey> key = KeyOf(identity.Stamp(entry))) held.insert(*key);
        }
        std::vector<Text> batch;
        size_t found = 0;
        auto flush = [&] {
            if (batch.empty()) return;
            handBack([run, files = std::move(batch), found] {
                if (run->stopped) return;
                run->list->Append(files);
                run->list->WidenScrollWidth(files);
                run->progress->FilesFound(found);
            });
            batch.clear();
        };
        auto take = [&](Text path) {
            batch.push_back(std::move(path));
            ++found;
            if (batch.size() >= kBatchSize) flush();
        };
        for (const AdditionItem& item : items) {
            if (!item.folder) {
                if (std::optional<FileKey> key = KeyOf(identity.Stamp(item.path))) held.insert(*key);
                take(item.path);
                continue;
            }
            FolderWalkCalls calls;
            calls.file = [&](const WalkedFile& file) {
                if (!IsSignableFileName(file.relative)) return !run->stopped;
                // A listing without file ids: each file is looked at only when the list holds
                // something it could be.
                std::optional<FileKey> key = file.key;
                if (!key && !held.empty()) key = KeyOf(identity.Stamp(file.path));
                if (key && !held.insert(*key).second) return !run->stopped;
                take(file.path);
                return !run->stopped;
            };
            calls.unreadable = [&](const Text& folder, const Status& reason) {
                if (run->unreadable.empty())
                    run->unreadable = u"Cannot read " + folder + u" (" + reason.reason() + u")";
            };
            const Status walked = WalkFolder(AsFolderPart(item.path), listing, calls);
            if (!walked.ok() && run->unreadable.empty())
                run->unreadable = u"Cannot read " + item.path + u" (" + walked.reason() + u")";
            if (run->stopped) return;
        }
        flush();
        run->added = found;
    };
    current_ = run;
    progress.AdditionStarted();
    // The work's last piece ends the addition on the window's thread.
    auto withEnd = [this, run, work = std::move(work)](const BackgroundWork::HandBack& handBack) {
        work([&](std::function<void()> piece) { handBack(std::move(piece)); });
        handBack([this, run] {
            if (!run->stopped) Finish(run);
        });
    };
    if (!s_.work.Start(std::move(withEnd))) {
        current_.reset();
        progress.AdditionEnded();
        s_.boxes.ShowError(u"Cannot add the folder's files: no thread could be started");
    }
}

void FolderAddition::Finish(const std::shared_ptr<Run>& run) {
    current_.reset();
    run->progress->AdditionEnded();
    if (!run->firstFolder.empty()) s_.folders.fileDir = AsFolderPart(run->firstFolder);
    if (run->added > 0) s_.state.SetModified();
    if (!run->unreadable.empty()) s_.boxes.ShowError(run->unreadable);
}

}  // namespace vellumor
