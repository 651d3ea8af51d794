/*
 * Holds the list and current page behind a QML strip, and turns remote keys into page requests,
 * playback or an actions sheet. classBegin subscribes to the list; a list change, a page change
 * and the return to this route all end in publishCurrentBackdrop, which writes the shown entry's
 * image URL to a shared provider unless the route is covered. Keys don't move currentPage_
 * themselves: they emit pageRequested, and the page changes once setCurrentPage is called. Longer
 * work runs in spawned coroutines that check a QPointer after waiting, since the model may be
 * destroyed meanwhile.
 */
#include "presentation/widgets/continue_watching/continue_watching_section_model.h"

#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "core/localization/texts.h"
#include "domain/history/history_providers.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_providers.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/continue_watching/hero_rules.h"
#include "presentation/widgets/continue_watching/hero_spotlight_model.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "router/app_router.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {
const QString kHomeFirstSourceCard = QStringLiteral("home.first_source_card");
} // namespace

ContinueWatchingSectionModel::ContinueWatchingSectionModel(QObject* parent) : QObject(parent) {
    connect(&routeAware_, &QmlRouteAware::routeChanged, this,
            &ContinueWatchingSectionModel::routeChanged);
    connect(&routeAware_, &QmlRouteAware::pushedNext, this, &ContinueWatchingSectionModel::pushedNext);
    connect(&routeAware_, &QmlRouteAware::poppedNext, this, &ContinueWatchingSectionModel::poppedNext);
}

// QML calls this before it sets the element's properties, so the first bindings already find the
// entries. The state is read once by hand because the connection only brings later changes.
void ContinueWatchingSectionModel::classBegin() {
    auto& list = registryOf(this).read(continueWatchingProvider);
    items_ = list.state();
    connect(&list, &NotifierBase::changed, this, [this, &list] {
        items_ = list.state();
        listChanged();
    });
    // After the first frame, as the view is first shown.
    QTimer::singleShot(0, this, &ContinueWatchingSectionModel::publishCurrentBackdrop);
}

// Builds a new list of copies on each call, so changing the result doesn't touch items_.
QVariantList ContinueWatchingSectionModel::entries() const {
    QVariantList list;
    list.reserve(qsizetype(items_.size()));
    for (const HistoryItem& item : items_)
        list << QVariant::fromValue(item);
    return list;
}

// Views learn of the new entries before they are asked to jump to the first page. currentPage_ is
// set directly, not through setCurrentPage, so the backdrop is published once, at the end. That
// also happens when the page was already 0, as another entry may now lie there.
void ContinueWatchingSectionModel::listChanged() {
    emit entriesChanged();
    if (currentPage_ != 0) {
        emit firstPageRequested();
        currentPage_ = 0;
        emit currentPageChanged();
    }
    publishCurrentBackdrop();
}

void ContinueWatchingSectionModel::setCurrentPage(int page) {
    if (page == currentPage_)
        return;
    currentPage_ = page;
    emit currentPageChanged();
    publishCurrentBackdrop();
}

void ContinueWatchingSectionModel::pushedNext() {
    covered_ = true;
    emit coveredChanged();
}

// covered_ must be cleared before the last call, which does nothing while it is set. The backdrop
// comes from the entries already held; a later list change publishes again through listChanged.
void ContinueWatchingSectionModel::poppedNext() {
    covered_ = false;
    emit coveredChanged();
    QPointer<ContinueWatchingSectionModel> alive(this);
    QTimer::singleShot(0, this, [alive] {
        if (alive)
            spawn(registryOf(alive).read(historyProvider).refresh(),
                  QStringLiteral("ContinueWatchingSection"));
    });
    publishCurrentBackdrop();
}

void ContinueWatchingSectionModel::publishCurrentBackdrop() {
    // List and page changes are still recorded while covered, and poppedNext publishes the result.
    if (covered_)
        return;
    // Stays unset for an empty list or an entry without an image, and is published like that, so
    // the previous entry's backdrop doesn't linger.
    std::optional<QString> url;
    if (!items_.empty()) {
        // Brings the page into the list: with three entries, page 7 gives index 2 and page -1
        // gives 0. The max comes before the cast because -1 as an unsigned number would be huge
        // and pick the last entry. The check for an empty list keeps size() - 1 from wrapping.
        const auto index = std::clamp<std::size_t>(std::size_t(std::max(currentPage_, 0)), 0,
                                                   items_.size() - 1);
        url = HeroRules::backdropImage(items_[index]);
    }
    // Not during the build that asked for it.
    QPointer<ContinueWatchingSectionModel> alive(this);
    QTimer::singleShot(0, this, [alive, url] {
        if (alive)
            registryOf(alive).read(heroBackdropUrlProvider).set(url);
    });
}

// Select is handled first because it needs the release too; the other keys act on the press alone.
// Left and right are taken even at the first and last page, so they don't pass on to another
// handler there. Two quick presses on page 2 both ask for page 3 if setCurrentPage hasn't run in
// between.
bool ContinueWatchingSectionModel::handleKey(int key, bool pressed, bool autoRepeat) {
    if (TVRemoteKeys::isSelectKey(key))
        return handleSelectKey(pressed, autoRepeat);
    if (!pressed)
        return false;
    switch (key) {
    case Qt::Key_Left:
        if (currentPage_ > 0)
            emit pageRequested(currentPage_ - 1);
        return true;
    case Qt::Key_Right:
        if (currentPage_ < count() - 1)
            emit pageRequested(currentPage_ + 1);
        return true;
    // The result of the focus request is passed on, so a false leaves the key to other handlers.
    case Qt::Key_Down: {
        return registryOf(this).read(tvFocusManagerProvider).requestFocusByName(
            kHomeFirstSourceCard);
    }
    default:
        return false;
    }
}

// The press only stores its time; the release decides. Down at 10.0 s and up at 10.4 s resumes the
// entry, while up at 10.6 s opens the actions, as exactly 600 ms already counts as long.
bool ContinueWatchingSectionModel::handleSelectKey(bool pressed, bool autoRepeat) {
    const std::optional<KeyPhase> phase =
        keyPhaseOf(pressed ? QEvent::KeyPress : QEvent::KeyRelease, autoRepeat);
    if (!phase)
        return false;
    switch (*phase) {
    case KeyPhase::repeat:
        return true;
    case KeyPhase::down:
        // A second down without a release in between keeps the first time, so the hold is measured
        // from its start.
        if (!selectDownAt_)
            selectDownAt_ = Clock::instance().monotonic();
        return true;
    case KeyPhase::up:
        break;
    }
    // Reading the time also clears it, so one press leads to one action at most. A release without
    // a stored press does nothing but is still taken.
    const std::optional<std::chrono::microseconds> downAt = std::exchange(selectDownAt_, {});
    if (downAt && currentPage_ >= 0 && currentPage_ < count()) {
        if (Clock::instance().monotonic() - *downAt < kLongSelect)
            resume(currentPage_);
        else
            showItemActions(currentPage_);
    }
    return true;
}

// Ignores an index outside the list, since QML may still hold one from before the list shrank.
void ContinueWatchingSectionModel::resume(int index) {
    if (index >= 0 && index < count())
        resumeItem(items_[std::size_t(index)]);
}

void ContinueWatchingSectionModel::resumeItem(const HistoryItem& item) {
    spawn(HistoryPlaybackHelper::resumePlayback(QPointer<QObject>(this), registryOf(this), item),
          QStringLiteral("ContinueWatchingSection"));
}

void ContinueWatchingSectionModel::showItemActions(int index) {
    if (index >= 0 && index < count())
        spawn(runItemActions(items_[std::size_t(index)]), QStringLiteral("ContinueWatchingSection"));
}

// The item is taken by value: the coroutine keeps its own copy while the sheet is open, even if
// items_ is replaced meanwhile.
QCoro::Task<> ContinueWatchingSectionModel::runItemActions(HistoryItem item) {
    ProviderContainer* container = &registryOf(this);
    QPointer<ContinueWatchingSectionModel> alive(this);
    QCoro::Task<std::optional<WatchNextAction>> showing = showWatchNextActionsSheet(
        container->read(routerProvider),
        {WatchNextAction::play, WatchNextAction::markWatched, WatchNextAction::removeFromRow},
        item.subtitle, item.title, item.isMediaServer);
    const std::optional<WatchNextAction> chosen = co_await std::move(showing);
    // Ends here when the sheet gives no choice or the model was destroyed while it was open.
    if (!chosen || !alive)
        co_return;
    switch (*chosen) {
    case WatchNextAction::play:
        resumeItem(item);
        break;
    case WatchNextAction::markWatched: {
        QCoro::Task<> marking = markWatched(item);
        co_await std::move(marking);
        break;
    }
    case WatchNextAction::removeFromRow: {
        // Goes by the group key, not by this single entry.
        QCoro::Task<> removing =
            container->read(historyProvider).removeGroupFromContinueWatching(item.groupKey);
        co_await std::move(removing);
        // Checked again because the removal is another wait. The notice follows only a removal
        // that finished; an exception skips it.
        if (alive)
            container->read(routerProvider)
                .snackBars()
                .show({.text = trId("watchNext.removed"), .floating = true});
        break;
    }
    default:
        break;
    }
}

// Tells the media server first, if the item comes from one, then marks the local history. Without
// both a source id and a path there is no key to mark, so nothing happens.
QCoro::Task<> ContinueWatchingSectionModel::markWatched(HistoryItem item) {
    ProviderContainer* container = &registryOf(this);
    QPointer<ContinueWatchingSectionModel> alive(this);
    const HistoryPlaybackHelper::MediaRefParts parts =
        HistoryPlaybackHelper::parseMediaRefId(item.mediaRefId);
    if (parts.sourceId.isEmpty() || parts.path.isEmpty())
        co_return;
    if (item.isMediaServer) {
        // The server's played mark is a courtesy: the local row is marked whatever happens.
        try {
            QCoro::Task<std::shared_ptr<SourceAdapter>> getting =
                container->read(sourceManagerProvider).getAdapter(parts.sourceId);
            const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
            // The cast gives null for a null adapter or one of another kind, and the server step
            // is then skipped.
            if (const auto server = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter)) {
                // The server gets only the last segment of the path: "a/b/42" gives "42", and a
                // path without a slash is passed whole.
                QCoro::Task<bool> marking =
                    server->setPlayed(parts.path.section(QLatin1Char('/'), -1), true);
                co_await std::move(marking);
            }
        } catch (...) {
            bestEffort(FailureLevel::debug, QStringLiteral("ContinueWatchingSectionModel"),
                       QStringLiteral("Marking the item played on the server"));
        }
    }
    // The server call may outlast the model, and the container is used further only while the
    // model lives.
    if (!alive)
        co_return;
    QCoro::Task<> finishing =
        container->read(historyProvider).markAsFinished(HistoryItemKey{parts.path, parts.sourceId});
    co_await std::move(finishing);
}

} // namespace kestro
