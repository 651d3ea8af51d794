/*
 * Turns each state the download manager publishes into the rows of one folder level and carries
 * out that page's actions. setArgs has to come first: it stores the group key and sub-path and
 * starts following the states. Each state then goes through applyState, which refills the group's
 * downloads, the level's entries and the batch control. The actions look up their targets in those
 * stored results, and a subfolder opens as a further route with a longer sub-path. Pausing,
 * resuming and deleting run as coroutines on the manager, and the rows change when a later state
 * arrives.
 */
#include "presentation/pages/download/download_folder_page_model.h"

#include <QColor>

#include "core/localization/texts.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/download/download_card_rules.h"
#include "presentation/widgets/download/download_page_actions.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kDownloadFolderPageTag = QStringLiteral("DownloadFolderPage");

// One role list serves both kinds of row. The first eight names are the keys downloadFolderTileRow
// writes, so a key added there needs its name here too.
QByteArrayList folderRoles() {
    return {"key",       "isFolder",   "name",        "badge",       "ratio",
            "showsBar",  "showsControls", "control",  "id",          "title",
            "status",    "statusColor", "sourceIcon", "sourceLabel", "statusText",
            "barLabel",  "progress",   "speedText",   "bytesText",   "playable"};
}

QStringList idsOf(const std::vector<DownloadItem>& downloads) {
    QStringList ids;
    for (const DownloadItem& download : downloads)
        ids << download.id;
    return ids;
}

} // namespace

DownloadFolderPageModel::DownloadFolderPageModel(QObject* parent)
    : QObject(parent), entries_(folderRoles()) {}

ProviderContainer& DownloadFolderPageModel::registry() const {
    return registryOf(this);
}

// Takes the first value that converts to DownloadFolderArgs and ignores later ones, so the model
// follows the states once and stays on one level. A value that does not convert leaves argsSet_
// false, and a proper one can still come after it.
void DownloadFolderPageModel::setArgs(const QVariant& args) {
    if (argsSet_ || !args.canConvert<DownloadFolderArgs>())
        return;
    argsSet_ = true;
    // Stored before follow(), because applyState picks the downloads and the level by args_.
    args_ = args.value<DownloadFolderArgs>();
    emit argsChanged();
    follow();
}

void DownloadFolderPageModel::setRoute(AppRoute* route) {
    if (route_ == route)
        return;
    route_ = route;
    emit argsChanged();
}

// Below the group's own level the title is the last part of the sub-path: "Season 1/Extras" gives
// "Extras".
QString DownloadFolderPageModel::title() const {
    return args_.subPath.isEmpty() ? args_.name : args_.subPath.section(u'/', -1);
}

void DownloadFolderPageModel::follow() {
    followDownloadStates(registry(), this,
                         [this](const DownloadManagerState& state) { applyState(state); });
}

// Works everything out again from the full list: first the group's members, then the entries of
// this level, then one row for each entry. Rows and lastEntries_ keep the same order, which is
// what lets the index of a row find its entry in entryAt.
void DownloadFolderPageModel::applyState(const DownloadManagerState& state) {
    groupDownloads_ = downloadsOfGroup(state.downloads, args_.groupKey);
    lastEntries_ = buildDownloadFolderEntries(groupDownloads_, downloadFolderCurrentPath(args_));
    std::vector<QVariantMap> rows;
    rows.reserve(lastEntries_.size());
    for (const DownloadFolderEntry& entry : lastEntries_) {
        if (entry.isFolder) {
            rows.push_back(downloadFolderTileRow(entry, state.pendingOperationIds));
            continue;
        }
        // A file entry is built with exactly one download, so front() is there. The task row lacks
        // nothing but the two values added below, which tell it apart from a folder tile and give
        // it its file name.
        QVariantMap row = downloadTaskRow(entry.downloads.front(), state);
        row.insert(QStringLiteral("isFolder"), false);
        row.insert(QStringLiteral("name"), entry.name);
        rows.push_back(std::move(row));
    }
    entries_.setRows(std::move(rows));
    // Taken over the whole group, not just this level, so the control on a subfolder's page still
    // reflects downloads elsewhere in the group.
    const QString control =
        toWire(downloadBatchControl(groupDownloads_, state.pendingOperationIds));
    if (control != batchControl_) {
        batchControl_ = control;
        emit changed();
    }
}

// Gives null for an index outside the current rows. The pointer leads into lastEntries_ and holds
// only until the next applyState replaces that vector, so it must not be kept across a co_await.
const DownloadFolderEntry* DownloadFolderPageModel::entryAt(int index) const {
    return index >= 0 && index < int(lastEntries_.size()) ? &lastEntries_[size_t(index)] : nullptr;
}

void DownloadFolderPageModel::openEntry(int index) {
    const DownloadFolderEntry* entry = entryAt(index);
    if (!entry)
        return;
    if (entry->isFolder) {
        // The next level keeps the group's key and name and only lengthens the sub-path: "Season
        // 1" and the folder "Extras" give "Season 1/Extras".
        DownloadFolderArgs deeper = args_;
        deeper.subPath =
            args_.subPath.isEmpty() ? entry->name : args_.subPath + QLatin1Char('/') + entry->name;
        registry().read(routerProvider).push(QStringLiteral("/downloads/folder"),
                                             QVariant::fromValue(deeper));
        return;
    }
    const DownloadItem& download = entry->downloads.front();
    if (download.status != DownloadStatus::completed)
        return;
    // Queues the completed files of this level and starts at the chosen one; unfinished files and
    // subfolders are left out.
    const DownloadLevelQueue queue = downloadLevelQueue(lastEntries_, download.id);
    playDownloads(registry(), queue.items, args_.name, queue.startIndex);
}

void DownloadFolderPageModel::pauseGroup() {
    spawn(batch(groupDownloads_, true), kDownloadFolderPageTag + QStringLiteral(" pause all"));
}

void DownloadFolderPageModel::resumeGroup() {
    spawn(batch(groupDownloads_, false), kDownloadFolderPageTag + QStringLiteral(" resume all"));
}

// The entry covers every download below the folder, nested ones included. batch takes its list by
// value, so the coroutine has its own copy when a new state replaces lastEntries_.
void DownloadFolderPageModel::pauseFolder(int index) {
    if (const DownloadFolderEntry* entry = entryAt(index))
        spawn(batch(entry->downloads, true), kDownloadFolderPageTag + QStringLiteral(" pause folder"));
}

void DownloadFolderPageModel::resumeFolder(int index) {
    if (const DownloadFolderEntry* entry = entryAt(index))
        spawn(batch(entry->downloads, false),
              kDownloadFolderPageTag + QStringLiteral(" resume folder"));
}

// Only downloads in a fitting status are passed on: pending and downloading ones to pause, paused
// ones to resume. Completed and failed ones stay as they are. The model is not touched after the
// co_await, so the page may close meanwhile.
QCoro::Task<> DownloadFolderPageModel::batch(std::vector<DownloadItem> downloads, bool pause) {
    const std::shared_ptr<StoredDownloadManager> manager =
        registry().shared(storedDownloadManagerProvider);
    // The statuses of the last build decide.
    if (pause) {
        QCoro::Task<int> pausing = manager->pauseDownloads(
            downloadIdsWith(downloads, {DownloadStatus::pending, DownloadStatus::downloading}));
        co_await std::move(pausing);
    } else {
        QCoro::Task<int> resuming =
            manager->resumeDownloads(downloadIdsWith(downloads, {DownloadStatus::paused}));
        co_await std::move(resuming);
    }
}

// Hands the sheet this model, the folder's name and the number of downloads below it at any depth.
// File rows and stale indexes open nothing.
void DownloadFolderPageModel::openFolderSheet(int index) {
    const DownloadFolderEntry* entry = entryAt(index);
    if (!entry || !entry->isFolder)
        return;
    registry().read(routerProvider)
        .openModal(RouteComponent::ofType(
            QStringLiteral("DownloadFolderSheet"),
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(this))},
             {QStringLiteral("folderName"), entry->name},
             {QStringLiteral("count"), int(entry->downloads.size())}}));
}

// Finds the folder by name because its index may have shifted while the sheet was open. If the
// folder has gone by then, nothing happens.
void DownloadFolderPageModel::deleteFolder(const QString& name) {
    for (const DownloadFolderEntry& entry : lastEntries_) {
        if (entry.isFolder && entry.name == name) {
            spawn(deleteAll(idsOf(entry.downloads), false),
                  kDownloadFolderPageTag + QStringLiteral(" delete folder"));
            return;
        }
    }
}

void DownloadFolderPageModel::openMenu() {
    spawn(pageMenu(), kDownloadFolderPageTag + QStringLiteral(" menu"));
}

QCoro::Task<> DownloadFolderPageModel::pageMenu() {
    // The page can be destroyed while the menu is open, so after the co_await the model is reached
    // through this pointer, which is null by then.
    QPointer<DownloadFolderPageModel> self(this);
    TVMenuEntry remove;
    remove.value = QStringLiteral("delete_all");
    remove.label = trId("download.deleteAll");
    remove.icon = QStringLiteral("delete_forever");
    remove.color = QColor(0xEF, 0x44, 0x44);
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(registry().read(routerProvider), {remove});
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!self || !chosen || chosen->toString() != u"delete_all")
        co_return;
    // The ids are read after the choice, so they include downloads that joined the group while the
    // menu was open.
    QCoro::Task<> deleting = self->deleteAll(idsOf(self->groupDownloads_), true);
    co_await std::move(deleting);
}

// Asks first, with the number of ids in the question, and deletes only on a yes. Router and
// manager are fetched before the first co_await, so the deletion goes on even if the model is gone
// by the time the answer comes.
QCoro::Task<> DownloadFolderPageModel::deleteAll(QStringList ids, bool closePage) {
    QPointer<DownloadFolderPageModel> self(this);
    ProviderContainer& ref = registry();
    AppRouter& router = ref.read(routerProvider);
    const std::shared_ptr<StoredDownloadManager> manager = ref.shared(storedDownloadManagerProvider);
    QCoro::Task<bool> asking = askDownloadQuestion(
        router, {trId("download.deleteAll"),
                 trId("download.deleteFolderConfirm", {QString::number(ids.size())}),
                 trId("common.delete"), true, QStringLiteral("delete")});
    if (!co_await std::move(asking))
        co_return;
    QCoro::Task<int> deleting = manager->deleteDownloads(ids);
    co_await std::move(deleting);
    // The page closes only after the deletion has ended, and only if both the model and its route
    // still exist. A folder's deletion passes false and leaves the page open.
    if (closePage && self && self->route_)
        router.removeRoute(self->route_);
}

void DownloadFolderPageModel::retry(const QString& id) {
    // Not awaited: the row follows the manager's state.
    spawn(downloadsOf(registry()).retryDownload(id),
          kDownloadFolderPageTag + QStringLiteral(" retry"));
}

// Searches the whole group by id, so the row's position does not matter; an id no longer in the
// group is ignored.
void DownloadFolderPageModel::openItemMenu(const QString& id) {
    for (const DownloadItem& download : groupDownloads_) {
        if (download.id == id) {
            spawn(offerDownloadDelete(registry(), download),
                  kDownloadFolderPageTag + QStringLiteral(" delete"));
            return;
        }
    }
}

} // namespace kestro
