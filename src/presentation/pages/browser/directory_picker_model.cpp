/*
 * Drives a folder picker over one source: it lists folders, moves between them and creates new
 * ones. start() derives the top segment and the first folder from the initial path, then open()
 * hands loadDirectory to spawn, and a successful listing sets the current path and the folders.
 * newFolder() opens a dialog, passes the answer to createFolder and lists the current folder again
 * once that succeeds. The coroutines may resume after the model is destroyed, so they hold a
 * QPointer to it and check that before touching members again.
 */
#include "presentation/pages/browser/directory_picker_model.h"

#include <QPointer>
#include <typeinfo>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/folder_browsable.h"
#include "domain/sources/file_operation.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/browser/browser_rules.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

DirectoryPickerModel::DirectoryPickerModel(QObject* parent) : QObject(parent) {}

// Looks the container up through this object, so code that resumes after a co_await must check
// `self` before calling it.
ProviderContainer& DirectoryPickerModel::container() const {
    return registryOf(this);
}

QVariantList DirectoryPickerModel::crumbs() const {
    QVariantList list;
    const auto crumbs = browser::pickerCrumbs(currentPath_, rootSegment_, trId("browser.root"));
    for (std::size_t i = 0; i < crumbs.size(); ++i)
        list << QVariantMap{{QStringLiteral("label"), crumbs[i].label},
                            {QStringLiteral("path"), crumbs[i].path},
                            {QStringLiteral("current"), i + 1 == crumbs.size()}};
    return list;
}

QString DirectoryPickerModel::title() const {
    // An operation other than "move" gets the copy wording, here and in confirmText.
    return trId(operation_ == u"move" ? "fileOperations.moveTo" : "fileOperations.copyTo");
}

QString DirectoryPickerModel::locationText() const {
    return currentPath_ == QStringLiteral("/") ? trId("browser.root") : currentPath_;
}

QString DirectoryPickerModel::confirmText() const {
    return trIdPlural(operation_ == u"move" ? "fileOperations.pickerMoveHere"
                                            : "fileOperations.pickerCopyHere",
                      itemCount_);
}

void DirectoryPickerModel::start() {
    // Runs once; a second pass would take the picker back to its initial folder.
    if (started_)
        return;
    started_ = true;
    const browser::PickerStart first = browser::pickerStart(initialPath_);
    // Set before the load, so the path bar starts at the top segment even while the first listing
    // is under way.
    rootSegment_ = first.rootSegment;
    open(first.path);
}

void DirectoryPickerModel::open(const QString& path) {
    spawn(loadDirectory(path), QStringLiteral("[DirectoryPicker] list"));
}

void DirectoryPickerModel::retry() {
    open(currentPath_);
}

// `path` is taken by value because the coroutine can outlive the caller's string, and because
// retry() passes currentPath_, which this coroutine itself assigns.
QCoro::Task<> DirectoryPickerModel::loadDirectory(QString path) {
    QPointer<DirectoryPickerModel> self(this);
    isLoading_ = true;
    error_.reset();
    emit changed();
    const QString sourceId = sourceId_;
    const QStringList excluded = excludePaths_;
    // Results gather in locals and reach the members together, after the `self` check.
    std::optional<QString> failure;
    QVariantList folders;
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> getting =
            container().read(sourceManagerProvider).getAdapter(sourceId);
        // The shared pointer stays in the coroutine across the next co_await, because `browsable`
        // is only a raw pointer into the same object.
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
        auto* browsable = dynamic_cast<FolderBrowsable*>(adapter.get());
        if (!browsable) {
            const SourceAdapter& held = *adapter;
            throw KestroError(QStringLiteral("Source %1 (%2) does not support FolderBrowsable and "
                                             "cannot be used as a move/copy target.")
                                  .arg(sourceId, typeNameOf(typeid(held))));
        }
        QCoro::Task<FolderPage> listing = browsable->browseFolder(path, SortOrder::nameAsc, false);
        const FolderPage page = co_await std::move(listing);
        for (const MediaItem& item : page.items) {
            // An entry without a path is identified by its id. The exclusion test uses the same
            // string that the row offers as its path.
            const QString entryPath = item.path.value_or(item.id);
            if (!item.isFolder || excluded.contains(entryPath))
                continue;
            folders << QVariantMap{{QStringLiteral("name"), item.title},
                                   {QStringLiteral("path"), entryPath}};
        }
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!self)
        co_return;
    // After a failure the current path and the folders stay as they were, so the path bar still
    // matches the last good listing.
    if (failure) {
        error_ = failure;
    } else {
        currentPath_ = path;
        folders_ = folders;
    }
    isLoading_ = false;
    emit changed();
}

void DirectoryPickerModel::newFolder() {
    spawn(askAndCreate(), QStringLiteral("[DirectoryPicker] new folder"));
}

QCoro::Task<> DirectoryPickerModel::askAndCreate() {
    QPointer<DirectoryPickerModel> self(this);
    AppRoute* dialog = container().read(routerProvider).openModal(
        RouteComponent::ofType(QStringLiteral("NewFolderDialog")));
    if (!dialog)
        co_return;
    // Held as a local, so that `dialog` is not used again after the wait.
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    const QString name = answer.toString().trimmed();
    // An answer that does not convert to text, or is blank after trimming, ends the flow without a
    // message.
    if (name.isEmpty() || !self)
        co_return;
    QCoro::Task<> creating = createFolder(name);
    co_await std::move(creating);
}

QCoro::Task<> DirectoryPickerModel::createFolder(QString name) {
    QPointer<DirectoryPickerModel> self(this);
    // Fixed before the first co_await, so the folder is created where the picker stood when this
    // began, even if another folder is opened meanwhile.
    const QString target = browser::childPath(currentPath_, name);
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> getting =
            container().read(sourceManagerProvider).getAdapter(sourceId_);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
        auto* operations = dynamic_cast<FileOperationAdapter*>(adapter.get());
        if (!operations) {
            if (self)
                showSnack(trId("fileOperations.cannotCreateFolders"));
            co_return;
        }
        // A name that is a path would create the folder somewhere else.
        if (!browser::isAcceptableFolderName(name)) {
            if (self)
                showSnack(trId("fileOperations.createFolderFailed"), true);
            co_return;
        }
        QCoro::Task<FileOperationResult> making = operations->createDirectory(target);
        const FileOperationResult result = co_await std::move(making);
        if (!self)
            co_return;
        if (result.success) {
            showSnack(trId("fileOperations.createdFolder", {name}));
            // The new folder is not added to folders_ by hand; a fresh listing brings it in at its
            // place in the order.
            open(currentPath_);
        } else {
            showSnack(result.error.value_or(trId("fileOperations.createFolderFailed")), true);
        }
    } catch (...) {
        // Logged before the `self` check, so the failure is recorded even when no picker is left
        // to show it.
        FileLogService::instance().warning(QStringLiteral("DirectoryPicker"),
                                           QStringLiteral("Creating folder ") + name +
                                               QStringLiteral(" failed"),
                                           describeException(std::current_exception()));
        if (self)
            showSnack(trId("fileOperations.createFolderFailed"), true);
    }
}

void DirectoryPickerModel::showSnack(const QString& text, bool error) {
    container().read(routerProvider).snackBars().show(
        {.text = text, .floating = true, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

} // namespace kestro
