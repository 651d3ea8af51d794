/*
 * Holds a local folder's path, name and bookmark, fills them from a picked folder and stores them
 * as a source. browse() asks for permission, awaits the picker and then the bookmark, and writes
 * the fields once both have answered. save() asks for permission again, checks that the directory
 * exists and awaits storeFormSource(). Both keep a copy of alive_ and test it after each wait,
 * because the form can be destroyed meanwhile.
 */
#include "presentation/pages/source_setup/local_source_form_model.h"

#include <QFileInfo>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "presentation/pages/source_setup/source_form_rules.h"
#include "presentation/pages/source_setup/tested_source_save.h"

namespace kestro {

namespace {
constexpr const char* kLocalSourceFormModelTag = "LocalSourceForm";
} // namespace

LocalSourceFormModel::LocalSourceFormModel(SourceManager& manager,
                                           const LocalDirectoryAccess& access,
                                           std::optional<MediaSource> existing,
                                           PermissionCheck permission, BookmarkSaver bookmarks,
                                           QObject* parent)
    : QObject(parent), manager_(manager), access_(access), existing_(std::move(existing)),
      permission_(std::move(permission)), bookmarks_(std::move(bookmarks)) {
    // An empty function selects the default, so a caller can replace the permission check and the
    // bookmark step separately.
    if (!permission_)
        permission_ = [this] { return access_.ensureStorageAccess(); };
    if (!bookmarks_)
        bookmarks_ = [](QString path) { return SecureBookmarkChannel::saveBookmark(path); };
    if (existing_) {
        const LocalConfig config = existing_->configByKind<LocalConfig>();
        name_ = existing_->name;
        path_ = config.rootPath;
        // Kept so that saving an edit without a new pick passes the stored bookmark on again.
        bookmark_ = config.bookmarkData;
    }
}

LocalSourceFormModel::~LocalSourceFormModel() {
    *alive_ = false;
}

void LocalSourceFormModel::setPath(const QString& path) {
    // A typed path keeps the bookmark: only a pick replaces it.
    path_ = path;
    emit changed();
}

void LocalSourceFormModel::setName(const QString& name) {
    name_ = name;
    emit changed();
}

QString LocalSourceFormModel::pickNote() const {
    if (!note_)
        return {};
    // browse() stores a note just for a failed pick or for a cancel that may mean there was no
    // picker. The failure reasons are told apart here; the cancel gets the last text.
    if (const auto* failed = std::get_if<FolderPickFailed>(&*note_)) {
        switch (failed->reason) {
        case FolderPickFailure::noPicker:
            return trId("sources.form.noPicker");
        case FolderPickFailure::noPath:
            return trId("sources.form.pickedFolderUnusable");
        case FolderPickFailure::other:
            return trId("sources.form.pickerFailed");
        }
    }
    return trId("sources.form.noFolderPicked");
}

bool LocalSourceFormModel::pickNoteIsFailure() const {
    // False for the doubtful cancel, although pickNote() has a text for it.
    return note_ && std::holds_alternative<FolderPickFailed>(*note_);
}

QString LocalSourceFormModel::pathError() const {
    return localPathError(path_).value_or(QString());
}

bool LocalSourceFormModel::permitted() {
    // Asked afresh on each call. A refusal also emits permissionRequired(), so the callers simply
    // return.
    const StorageAccess access = permission_();
    if (!access.granted)
        emit permissionRequired(access.kind);
    return access.granted;
}

QCoro::Task<> LocalSourceFormModel::browse() {
    // The previous pick's note goes first, even if permission is then refused.
    if (note_) {
        note_.reset();
        emit changed();
    }
    if (!permitted())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<FolderPick> picking = access_.pickFolder();
    const FolderPick pick = co_await std::move(picking);
    if (!*alive)
        co_return;
    // Sent for every answer, a cancel or failure included, and before the bookmark is requested.
    emit pickEnded();
    const auto* picked = std::get_if<FolderPicked>(&pick);
    if (!picked) {
        const auto* cancelled = std::get_if<FolderPickCancelled>(&pick);
        // A plain cancel leaves the form as it was, without a note.
        if (!cancelled || cancelled->perhapsNoPicker) {
            note_ = pick;
            emit changed();
        }
        co_return;
    }
    const QString path = picked->path;
    // The form still shows the old path during this wait. Path and bookmark are replaced together
    // below, so a new path is never paired with the previous folder's bookmark.
    QCoro::Task<BookmarkSaveResult> saving = bookmarks_(path);
    const BookmarkSaveResult bookmark = co_await std::move(saving);
    if (!*alive)
        co_return;
    // Stays empty when no bookmark came back. The pick still counts: the failure is logged, and
    // the old bookmark is dropped because it belongs to another folder.
    std::optional<QString> data;
    if (bookmark.success && bookmark.bookmarkData) {
        data = bookmark.bookmarkData;
    } else {
        fileLog().debug(kLocalSourceFormModelTag,
                        QStringLiteral("Failed to save bookmark: ") +
                            bookmark.error.value_or(QStringLiteral("null")));
    }
    path_ = path;
    bookmark_ = data;
    // A name already present is kept. Otherwise the last path part is used: "/media/films" passes
    // "films" to cutSourceName(), while the root "/" passes an empty string.
    if (name_.isEmpty())
        name_ = cutSourceName(path.split(QLatin1Char('/')).last());
    emit changed();
}

MediaSource LocalSourceFormModel::sourceToSave() const {
    return formSource(existing_, MediaSource::local(buildLocalConfig(path_, bookmark_),
                                                    localDisplayName(name_, path_)));
}

QCoro::Task<> LocalSourceFormModel::save() {
    // The path is tested first, so an invalid one returns before permission is asked; its text
    // comes from pathError().
    if (localPathError(path_) || !permitted())
        co_return;
    saving_ = true;
    errorText_.clear();
    emit changed();
    // Blanks around a typed path are ignored for this check. A path that names a file fails it
    // just as a missing one does.
    if (!QFileInfo(path_.trimmed()).isDir()) {
        errorText_ = trId("sources.form.directoryMissing");
        saving_ = false;
        emit changed();
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Built before the wait, so later typing alters neither the stored source nor the name
    // reported in saved().
    const MediaSource source = sourceToSave();
    try {
        QCoro::Task<> storing = storeFormSource(manager_, existing_.has_value(), source);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        // The form may also be gone when storing throws, so the flag is tested before the error is
        // written.
        if (!*alive)
            co_return;
        errorText_ = trId("sources.form.connectionFailed", {QString::fromUtf8(e.what())});
        saving_ = false;
        emit changed();
        co_return;
    }
    if (!*alive)
        co_return;
    // The members are settled before saved() goes out last, since its receiver may close the form.
    saving_ = false;
    emit changed();
    emit saved(existing_ ? trId("sources.form.updated") : trId("sources.added", {source.name}));
}

} // namespace kestro
