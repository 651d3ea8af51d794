/*
 * Shows all downloads as group cards, along with the storage used and the number completed, and
 * runs the actions on the whole list or on one group. Each state from the manager enters through
 * applyState, which either refreshes the held groups in place or groups the list again, then
 * rebuilds the cards and totals. Actions name a group by its relative path, looked up in
 * lastGroups_ or, for playing, in a fresh grouping. Menus, questions and manager calls are
 * coroutines, so the groups, and the page itself, may change between their steps.
 */
#include "presentation/pages/download/download_page_model.h"

#include <QColor>
#include <QHash>

#include "core/localization/texts.h"
#include "domain/download/download_ordering.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "presentation/pages/download/download_folder_args.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/download/download_card_rules.h"
#include "presentation/widgets/download/download_page_actions.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// Starts the name given to every coroutine this model spawns.
const QString kDownloadPageTag = QStringLiteral("DownloadPage");

// The numbers travel through the group menu as text: pauseAll is "0" and deleteAll is "3", and
// groupOptions turns the chosen value back into the enum. The menu leaves entries out, so an
// entry's position could not stand for its action.
enum class GroupAction { pauseAll, resumeAll, playAll, deleteAll };

TVMenuEntry menuEntry(const QString& value, const char* label, const QString& icon,
                      std::optional<QColor> color = {}, bool dividerBefore = false) {
    TVMenuEntry entry;
    entry.value = value;
    entry.label = trId(label);
    entry.icon = icon;
    entry.color = color;
    entry.dividerBefore = dividerBefore;
    return entry;
}

QByteArrayList groupRoles() {
    return {"key",         "folderName",   "typeIcon",    "typeTint",    "summary",
            "average",     "percentText",  "lineColor",   "allCompleted", "activeCount",
            "pausedCount", "failedCount",  "anyActive",   "control"};
}

} // namespace

DownloadPageModel::DownloadPageModel(QObject* parent)
    : QObject(parent), groups_(groupRoles()) {}

ProviderContainer& DownloadPageModel::registry() const {
    return registryOf(this);
}

// The states need no argument from the page, so nothing has to be set before following starts.
void DownloadPageModel::classBegin() {
    followDownloadStates(registry(), this,
                         [this](const DownloadManagerState& state) { applyState(state); });
}

// Tries to carry new values into the existing groups without grouping again. It returns false when
// the list differs in length, order or one of the compared fields, and the caller then has to
// regroup. A change of progress alone passes; a change from downloading to paused does not.
bool DownloadPageModel::refreshGrouping(const std::vector<DownloadItem>& downloads) {
    if (downloads.size() != placed_.size())
        return false;
    // All items are checked before one is written, so a false result leaves lastGroups_ untouched.
    for (size_t i = 0; i < downloads.size(); ++i) {
        const DownloadItem& item = downloads[i];
        const Placed& place = placed_[i];
        if (item.id != place.id || item.status != place.status ||
            item.localPath != place.localPath || item.sourceType != place.sourceType ||
            item.seriesId != place.seriesId)
            return false;
    }
    for (size_t i = 0; i < downloads.size(); ++i) {
        // The stored group and slot are valid only for the lastGroups_ that regroup built, so
        // nothing else may reorder those groups or their items.
        DownloadItem& held = lastGroups_[size_t(placed_[i].group)].items[size_t(placed_[i].slot)];
        if (!(held == downloads[i]))
            held = downloads[i];
    }
    return true;
}

// Groups the list anew and notes where each download ended up. placed_ follows the order of the
// incoming list, not of the groups, because refreshGrouping compares the two by index.
void DownloadPageModel::regroup(const std::vector<DownloadItem>& downloads) {
    lastGroups_ = DownloadGrouper::groupDownloads(downloads);
    // Maps an id to its group and its slot there. For the groups (a, b) and (c), c is found at
    // group 1, slot 0.
    QHash<QString, std::pair<int, int>> where;
    where.reserve(qsizetype(downloads.size()));
    for (int g = 0; g < int(lastGroups_.size()); ++g) {
        const std::vector<DownloadItem>& items = lastGroups_[size_t(g)].items;
        for (int slot = 0; slot < int(items.size()); ++slot)
            where.insert(items[size_t(slot)].id, {g, slot});
    }
    placed_.clear();
    placed_.reserve(downloads.size());
    for (const DownloadItem& item : downloads) {
        const auto [group, slot] = where.value(item.id, {-1, -1});
        // A download without a place empties placed_, and its size then no longer matches a list
        // that has downloads.
        if (group < 0) {
            // An id twice in the list: no place to refresh, so every state regroups.
            placed_.clear();
            return;
        }
        placed_.push_back({item.id, item.localPath, item.sourceType, item.seriesId, item.status,
                           group, slot});
    }
}

void DownloadPageModel::applyState(const DownloadManagerState& state) {
    // A progress tick moves no download to another group or place: the grouping's string
    // work is skipped then.
    if (!refreshGrouping(state.downloads))
        regroup(state.downloads);
    std::vector<QVariantMap> rows;
    rows.reserve(lastGroups_.size());
    // The cards are rebuilt even when the grouping was kept, since progress and the state's other
    // values may have changed.
    for (const DownloadGroup& group : lastGroups_)
        rows.push_back(downloadGroupCardRow(group, state));
    groups_.setRows(std::move(rows));

    // Only completed downloads count towards the storage used, and one without a known size adds
    // 0.
    qint64 used = 0;
    int completed = 0;
    for (const DownloadItem& item : state.downloads) {
        if (item.status != DownloadStatus::completed)
            continue;
        ++completed;
        used += item.fileSize.value_or(0);
    }
    const QString usedText = DownloadGroup::formatBytes(used);
    const bool any = !state.downloads.empty();
    // Storage is compared as the text shown, so a difference too small to alter that text sends no
    // signal. The rows have been set by this point and do not depend on this signal.
    if (any == hasDownloads_ && usedText == storageUsed_ && completed == completedCount_)
        return;
    hasDownloads_ = any;
    storageUsed_ = usedText;
    completedCount_ = completed;
    emit changed();
}

// The pointer leads into lastGroups_ and holds only until the next regroup, so a coroutine that
// needs the group after a co_await must copy it. An unknown key gives null.
const DownloadGroup* DownloadPageModel::groupOf(const QString& key) const {
    for (const DownloadGroup& group : lastGroups_) {
        if (group.relativePath == key)
            return &group;
    }
    return nullptr;
}

void DownloadPageModel::openMenu() {
    spawn(pageMenu(), kDownloadPageTag + QStringLiteral(" menu"));
}

QCoro::Task<> DownloadPageModel::pageMenu() {
    // Becomes null if the page is destroyed while the menu is open; the choice is then dropped.
    QPointer<DownloadPageModel> self(this);
    const QList<TVMenuEntry> entries = {
        menuEntry(QStringLiteral("pause_all"), "download.pauseAll", QStringLiteral("pause")),
        menuEntry(QStringLiteral("resume_all"), "download.resumeAll", QStringLiteral("play_arrow")),
        menuEntry(QStringLiteral("clear_completed"), "download.clearCompleted",
                  QStringLiteral("cleaning_services"), std::nullopt, true),
        menuEntry(QStringLiteral("clear_all"), "download.clearAll", QStringLiteral("delete_forever"),
                  QColor(0xEF, 0x44, 0x44)),
    };
    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(registry().read(routerProvider), entries);
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    QCoro::Task<> running = self->menuAction(chosen->toString());
    co_await std::move(running);
}

// Runs one of the page menu's actions directly, without showing the menu. The values are those
// given to the entries in pageMenu, and an unknown one does nothing.
void DownloadPageModel::runMenuAction(const QString& value) {
    spawn(menuAction(value), kDownloadPageTag + QStringLiteral(" menu action"));
}

// The value is taken by copy because the coroutine outlives the call that started it. Manager and
// router are fetched before the first co_await, and the model is not used after that.
QCoro::Task<> DownloadPageModel::menuAction(QString value) {
    const std::shared_ptr<StoredDownloadManager> manager =
        registry().shared(storedDownloadManagerProvider);
    AppRouter& router = registry().read(routerProvider);
    if (value == u"pause_all") {
        QCoro::Task<> pausing = manager->pauseAll();
        co_await std::move(pausing);
    } else if (value == u"resume_all") {
        QCoro::Task<> resuming = manager->resumeAll();
        co_await std::move(resuming);
    } else if (value == u"clear_completed") {
        QCoro::Task<bool> asking = askDownloadQuestion(
            router, {trId("download.clearCompleted"), trId("download.clearCompletedMessage"),
                     trId("common.confirm"), false, {}});
        if (!co_await std::move(asking))
            co_return;
        // Read from the manager after the answer, so downloads that finished while the question
        // was open are included. They are collected first because the deletions that follow change
        // the manager's list.
        std::vector<DownloadItem> completed;
        for (const DownloadItem& item : manager->snapshot().downloads) {
            if (item.status == DownloadStatus::completed)
                completed.push_back(item);
        }
        for (const DownloadItem& item : completed) {
            QCoro::Task<> deleting = manager->deleteDownload(item.id);
            co_await std::move(deleting);
        }
    } else if (value == u"clear_all") {
        QCoro::Task<bool> asking = askDownloadQuestion(
            router, {trId("download.clearAllTitle"), trId("download.clearAllMessage"),
                     trId("common.confirm"), true, QStringLiteral("warning")});
        if (!co_await std::move(asking))
            co_return;
        QCoro::Task<> clearing = manager->clearAllDownloads();
        co_await std::move(clearing);
    }
}

// Opens the group at its own level, hence the empty sub-path. The folder page picks out its
// downloads by the relative path passed as its key.
void DownloadPageModel::openGroup(const QString& key) {
    const DownloadGroup* group = groupOf(key);
    if (!group)
        return;
    registry().read(routerProvider).push(QStringLiteral("/downloads/folder"),
                                         QVariant::fromValue(DownloadFolderArgs{
                                             group->relativePath, group->folderName, {}}));
}

void DownloadPageModel::openGroupOptions(const QString& key) {
    if (const DownloadGroup* group = groupOf(key))
        spawn(groupOptions(*group), kDownloadPageTag + QStringLiteral(" group options"));
}

// Takes the group by value, so a regroup during the menu or the question cannot pull it away. In
// return its items and statuses stay as they were when the options opened, and the pause, resume
// and delete steps below go by them.
QCoro::Task<> DownloadPageModel::groupOptions(DownloadGroup group) {
    QPointer<DownloadPageModel> self(this);
    ProviderContainer& ref = registry();
    const std::shared_ptr<StoredDownloadManager> manager = ref.shared(storedDownloadManagerProvider);
    AppRouter& router = ref.read(routerProvider);
    // Pause, resume and play are offered only if at least one item has a status they apply to;
    // deleting is always offered. A group of one paused and one completed download gets resume,
    // play and delete.
    bool active = false;
    bool paused = false;
    bool completed = false;
    for (const DownloadItem& item : group.items) {
        active = active || item.status == DownloadStatus::pending ||
                 item.status == DownloadStatus::downloading;
        paused = paused || item.status == DownloadStatus::paused;
        completed = completed || item.status == DownloadStatus::completed;
    }
    QList<TVMenuEntry> entries;
    if (active)
        entries << menuEntry(QString::number(int(GroupAction::pauseAll)), "download.pauseAll",
                             QStringLiteral("pause"), QColor(0xFF, 0x98, 0x00));
    if (paused)
        entries << menuEntry(QString::number(int(GroupAction::resumeAll)), "download.resumeAll",
                             QStringLiteral("play_arrow"), QColor(0x10, 0xB9, 0x81));
    if (completed)
        entries << menuEntry(QString::number(int(GroupAction::playAll)), "download.playAll",
                             QStringLiteral("playlist_play"), QColor(0x3B, 0x82, 0xF6));
    entries << menuEntry(QString::number(int(GroupAction::deleteAll)), "download.clearAll",
                         QStringLiteral("delete_forever"), QColor(0xEF, 0x44, 0x44));
    QCoro::Task<std::optional<QVariant>> choosing = showTVMenu(router, entries, group.folderName);
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!chosen || !self)
        co_return;
    // The value is the enum's number as text, which toInt reads back: "2" becomes playAll.
    switch (GroupAction(chosen->toInt())) {
    case GroupAction::pauseAll:
        for (const DownloadItem& item : group.items) {
            if (item.status != DownloadStatus::downloading && item.status != DownloadStatus::pending)
                continue;
            // The downloads are paused one after another, each awaited before the next begins.
            QCoro::Task<> pausing = manager->pauseDownload(item.id);
            co_await std::move(pausing);
        }
        break;
    case GroupAction::resumeAll:
        for (const DownloadItem& item : group.items) {
            if (item.status != DownloadStatus::paused)
                continue;
            QCoro::Task<> resuming = manager->resumeDownload(item.id);
            co_await std::move(resuming);
        }
        break;
    case GroupAction::playAll:
        // Passes only the key, so playGroup looks at the current list and can include files that
        // finished while the menu was open.
        self->playGroup(group.relativePath);
        break;
    case GroupAction::deleteAll: {
        QCoro::Task<bool> asking = askDownloadQuestion(
            router, {trId("download.clearAllTitle"),
                     trId("download.deleteFolderConfirm", {QString::number(group.items.size())}),
                     trId("common.confirm"), true, QStringLiteral("warning")});
        if (!co_await std::move(asking))
            co_return;
        // Deletes every item of the copied group whatever its status, so unfinished downloads go
        // too. One that joined the group after the options opened is not among them.
        for (const DownloadItem& item : group.items) {
            QCoro::Task<> deleting = manager->deleteDownload(item.id);
            co_await std::move(deleting);
        }
        break;
    }
    }
}

void DownloadPageModel::pauseGroup(const QString& key) {
    spawn(batch(key, true), kDownloadPageTag + QStringLiteral(" pause group"));
}

void DownloadPageModel::resumeGroup(const QString& key) {
    spawn(batch(key, false), kDownloadPageTag + QStringLiteral(" resume group"));
}

// The group pointer is used only before the first co_await, while no new state can replace
// lastGroups_. After that the coroutine works on its own copies.
QCoro::Task<> DownloadPageModel::batch(QString key, bool pause) {
    const DownloadGroup* group = groupOf(key);
    if (!group)
        co_return;
    const std::shared_ptr<StoredDownloadManager> manager =
        registry().shared(storedDownloadManagerProvider);
    // The ids from the group, the statuses from the manager's list now.
    std::set<QString> ids;
    for (const DownloadItem& item : group->items)
        ids.insert(item.id);
    std::vector<DownloadItem> current;
    // The held groups may lag behind the manager, so a download that has just finished is not
    // paused by its old status, and one already removed from the list drops out.
    for (const DownloadItem& item : manager->snapshot().downloads) {
        if (ids.contains(item.id))
            current.push_back(item);
    }
    if (pause) {
        QCoro::Task<int> pausing = manager->pauseDownloads(downloadIdsWith(
            current, {DownloadStatus::pending, DownloadStatus::downloading}));
        co_await std::move(pausing);
    } else {
        QCoro::Task<int> resuming =
            manager->resumeDownloads(downloadIdsWith(current, {DownloadStatus::paused}));
        co_await std::move(resuming);
    }
}

// Groups the manager's current list again instead of using lastGroups_, then plays the completed
// files of the group with this key in display order. If the key no longer matches a group, nothing
// plays.
void DownloadPageModel::playGroup(const QString& key) {
    ProviderContainer& ref = registry();
    const std::vector<DownloadGroup> groups =
        DownloadGrouper::groupDownloads(downloadsOf(ref).snapshot().downloads);
    for (const DownloadGroup& group : groups) {
        if (group.relativePath != key)
            continue;
        playDownloads(ref, completedDownloadsInDisplayOrder(group.items, group.relativePath),
                      group.folderName);
        return;
    }
}

} // namespace kestro
