/*
 * Backs a page that lists one folder of one media source and turns the listing, the last played
 * entry, the selection and the running file operation into rows, menus and texts. start() connects
 * to these states; their change signals lead to updateRows, which fills rows_ and begins the first
 * reveal. Actions on entries spawn coroutines that keep a QPointer and test it before they touch
 * the page after a wait, since the page may close meanwhile. Copy, move and delete all end in
 * runFileOperation, while scrolling to a row and focusing it goes through reveal, where a newer
 * request replaces an older one.
 */
#include "presentation/pages/browser/browser_page_model.h"

#include <QColor>
#include <QQuickWindow>
#include <QSet>
#include <algorithm>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "data/models/smb_config.h"
#include "domain/media/filename_parser.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/browse_notifier.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/tv_focus/ensure_focused_visible.h"
#include "presentation/pages/browser/browser_rules.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/playlist/add_to_playlist_menu.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

const QString kBrowserPageModelTag = QStringLiteral("BrowserPage");
// A reveal waits this many drawn frames at most for its route to become current.
constexpr int kRouteFrames = 120;
// The strip's 200 ms slide and a margin.
constexpr auto kAfterStripSlide = 240ms;
// Where a revealed row comes to rest: this share of the free viewport above it.
constexpr double kRevealAlignment = 0.3;

// Builds one menu entry as a map, so these keys are the contract with the view that reads them.
// `color` is left out when empty, which lets the view tell "no colour" from a given one.
QVariantMap menuEntry(const QVariant& value, const QString& label, const char* icon,
                      bool selected = false, bool dividerBefore = false,
                      const QString& color = {}) {
    QVariantMap entry{{QStringLiteral("value"), value},
                      {QStringLiteral("label"), label},
                      {QStringLiteral("icon"), QLatin1String(icon)},
                      {QStringLiteral("selected"), selected},
                      {QStringLiteral("dividerBefore"), dividerBefore}};
    if (!color.isEmpty())
        entry.insert(QStringLiteral("color"), color);
    return entry;
}

// The TV menu's counterpart of menuEntry. `value` comes back as the chosen action, so it has to
// match the strings that showItemOptions compares.
TVMenuEntry tvEntry(const char* value, const QString& label, const char* icon,
                    bool dividerBefore = false, std::optional<QColor> color = std::nullopt) {
    TVMenuEntry entry;
    entry.value = QLatin1String(value);
    entry.label = label;
    entry.icon = QLatin1String(icon);
    entry.dividerBefore = dividerBefore;
    entry.color = color;
    return entry;
}

// An unknown duration stays empty and does not turn into 0 ms; 90 s gives 90000.
std::optional<qint64> durationMsOf(const SourceItem& item) {
    if (!item.durationSeconds)
        return std::nullopt;
    return *item.durationSeconds * 1000;
}

QStringList pathsOf(const std::vector<SourceItem>& entries) {
    QStringList paths;
    for (const SourceItem& entry : entries)
        paths << entry.path;
    return paths;
}

// Decides which entries get the play, playlist, favourite and tag options. Folders, images and
// documents do not.
bool isMediaEntry(const SourceItem& item) {
    return item.type == MediaType::video || item.type == MediaType::audio;
}

// A name for the log, not for the user. A reason other than unsupportedPlatform reads as a failed
// stream setup, including one added to the enum later.
QString smbFailureName(SmbStreamFailure reason) {
    return reason == SmbStreamFailure::unsupportedPlatform ? QStringLiteral("unsupportedPlatform")
                                                           : QStringLiteral("streamSetupFailed");
}

} // namespace

BrowserPageModel::BrowserPageModel(QObject* parent) : QObject(parent) {}

// The observer was given this object in setRoute and would go on calling it, so the subscription
// has to end before the object does.
BrowserPageModel::~BrowserPageModel() {
    if (route_ && route_->navigator())
        route_->navigator()->appRouteObserver().unsubscribe(this);
}

// Found through this object on each call, so it must not be used once the page is gone. Coroutines
// that still need the container after a wait take the reference beforehand.
ProviderContainer& BrowserPageModel::container() const {
    return registryOf(this);
}

// Moves the subscription that brings didPushNext and didPopNext from the old route to the new one.
// The old route has to be released before route_ changes, and setting the same route again returns
// early so that it is not subscribed twice.
void BrowserPageModel::setRoute(AppRoute* route) {
    if (route == route_)
        return;
    if (route_ && route_->navigator())
        route_->navigator()->appRouteObserver().unsubscribe(this);
    route_ = route;
    if (route_ && route_->navigator())
        route_->navigator()->appRouteObserver().subscribe(this, route_);
    emit changed();
}

void BrowserPageModel::setRowsView(QQuickItem* view) {
    if (view == rowsView_)
        return;
    // Drops the link to the old view, whose window changes must no longer resume a reveal meant
    // for the new one.
    disconnect(rowsViewWindow_);
    rowsView_ = view;
    if (rowsView_) {
        rowsViewWindow_ = connect(rowsView_, &QQuickItem::windowChanged, this,
                                  &BrowserPageModel::resumePendingReveal);
    }
    // The new view may already be in a window, in which case windowChanged would not come, so a
    // waiting reveal is tried right away. It stays pending if there is still no window.
    resumePendingReveal();
    emit rowsViewChanged();
}

// Source "s1" and path "/Movies" give "s1:/Movies". runFileOperation and deleteItem build the same
// form by hand, so a change here has to be made there too, or their refreshes would miss this
// listing.
QString BrowserPageModel::listingKey() const {
    return sourceId_ + QLatin1Char(':') + path_;
}

bool BrowserPageModel::isCurrentRoute() const {
    // A page shown outside a route (a test's scene) counts as current.
    return !route_ || route_->isCurrent();
}

// ---- state

void BrowserPageModel::start() {
    if (started_)
        return;
    started_ = true;
    // Has to come before listingKey() is read below: an empty path would otherwise watch "s1:"
    // while the root is known as "s1:/".
    if (path_.isEmpty())
        path_ = QStringLiteral("/");
    ProviderContainer& c = container();
    settings_ = &c.read(browserSettingsProvider);
    connect(settings_, &NotifierBase::changed, this, &BrowserPageModel::changed);
    listing_ = c.watch(singlePathBrowseProvider, listingKey());
    connect(listing_.get(), &NotifierBase::changed, this, &BrowserPageModel::onListingChanged);
    lastPlayedWatch_ = c.watch(lastPlayedInDirectoryProvider, listingKey());
    connect(lastPlayedWatch_.get(), &NotifierBase::changed, this,
            &BrowserPageModel::onLastPlayedChanged);
    auto& selection = c.read(selectionProvider);
    connect(&selection, &NotifierBase::changed, this, [this, &selection] {
        rows_.setSelection(selection.state().selectedPaths);
        emit selectionChanged();
    });
    // The signal reports later changes only, so a selection that already exists is handed to the
    // rows once by hand.
    rows_.setSelection(selection.state().selectedPaths);
    auto& operation = c.read(browserFileOperationProvider);
    lastOperation_ = operation.state();
    connect(&operation, &NotifierBase::changed, this, [this, &operation] {
        // True just for the step from no operation to a running one: a state was recorded before,
        // it was empty, and now there is a type. The end of an operation, or a change from one
        // type to another, does not move the focus.
        const bool started = lastOperation_ && !*lastOperation_ && operation.state();
        lastOperation_ = operation.state();
        if (started)
            keepFocusInViewAfterStripSlidesIn();
        emit operationChanged();
    });
    connect(&c.read(fileOperationProvider), &NotifierBase::changed, this,
            &BrowserPageModel::operationChanged);
    // Both states may have been settled before the connections above were made, so the handlers
    // run once by hand. The last played entry goes first, so rows that can be built at once
    // already know which one to reveal.
    onLastPlayedChanged();
    onListingChanged();
}

void BrowserPageModel::onListingChanged() {
    if (const BrowseResult* result = listing_->state().valueOrNull()) {
        // An empty folder has nothing to hand over, and it leaves lastThumbnailKey_ untouched, so
        // items that turn up after a refresh are still passed on.
        if (!result->items.empty())
            handOverThumbnails(*result);
    }
    updateRows();
}

void BrowserPageModel::onLastPlayedChanged() {
    const auto& value = lastPlayedWatch_->state();
    // A failed lookup counts as settled too; otherwise the rows would wait forever for an entry
    // that never comes. Nothing in this handler sets the flag back, so a later reload does not
    // take the rows away.
    if (!value.isLoading())
        lastPlayedSettled_ = true;
    // Two levels of optional: the pointer tells whether there is a value at all, and the value
    // itself may say that there is no last played entry. Without a value the previous lastPlayed_
    // stays.
    if (const std::optional<QString>* path = value.valueOrNull())
        lastPlayed_ = *path;
    rows_.setLastPlayed(lastPlayed_);
    updateRows();
}

// Brings rows_ in line with both watched states. Loaded items are shown once the last played entry
// is settled, a listing that is now empty clears the rows, and a listing without a value, such as
// one still loading, leaves them as they were.
void BrowserPageModel::updateRows() {
    const BrowseResult* result = listing_ ? listing_->state().valueOrNull() : nullptr;
    // Rows appear once the last played entry is known, so the first rows built can reveal it.
    if (result && lastPlayedSettled_ && !result->items.empty()) {
        // Equal items are not set again, so a change of the last played entry alone does not
        // replace the rows under the user's focus.
        if (rows_.items() != result->items)
            rows_.setItems(sourceId_, result->items, Clock::instance().now());
        const QStringList paths = rows_.paths();
        // The first rows focus the last played one, brought into view, or else the first:
        // both through a reveal, which leaves alone a row the user focused meanwhile.
        if (!revealOnceKey_) {
            // Set even when there is no last played entry, then to an empty string. That way the
            // first reveal is tried once for this page, and later refreshes do not pull the focus
            // back.
            revealOnceKey_ = lastPlayed_.value_or(QString());
            if (const std::optional<QString> first = browser::initialFocusPath(paths, lastPlayed_))
                startReveal(*first, false);
        }
    } else if (result && result->items.empty() && !rows_.items().empty()) {
        rows_.setItems(sourceId_, {}, Clock::instance().now());
    }
    emit changed();
}

void BrowserPageModel::handOverThumbnails(const BrowseResult& result) {
    // Remembers the last folder handed over, so the updates and refreshes of one listing do not
    // queue the same directory again.
    if (lastThumbnailKey_ == result.path)
        return;
    lastThumbnailKey_ = result.path;
    QPointer<BrowserPageModel> self(this);
    const std::vector<SourceItem> items = result.items;
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps copies
    // of its parameters in its frame, while captures would vanish with the lambda object as soon
    // as handOver returns from this method.
    auto handOver = [](QPointer<BrowserPageModel> self, QQuickWindow* window,
                       std::vector<SourceItem> items, QString sourceId) -> QCoro::Task<> {
        // Waits for a frame so the listing can be drawn before the thumbnail service gets work for
        // it.
        QCoro::Task<bool> drawn = afterNextFrame(window);
        co_await std::move(drawn);
        if (!self)
            co_return;
        ProviderContainer& c = self->container();
        if (c.exists(smbThumbnailServiceProvider))
            c.read(smbThumbnailServiceProvider).enqueueDirectoryItems(items, sourceId);
    };
    spawn(handOver(self, window(), items, sourceId_), QStringLiteral("[BrowserPage] thumbnails"));
}

QString BrowserPageModel::title() const {
    return browser::titleForPath(path_);
}

QVariantList BrowserPageModel::crumbs() const {
    QVariantList list;
    const auto crumbs = browser::buildBreadcrumbs(path_, trId("browser.root"));
    // The last crumb is the folder being shown: with three crumbs, index 2 is marked current
    // because 2 + 1 == 3.
    for (std::size_t i = 0; i < crumbs.size(); ++i)
        list << QVariantMap{{QStringLiteral("label"), crumbs[i].label},
                            {QStringLiteral("path"), crumbs[i].path},
                            {QStringLiteral("current"), i + 1 == crumbs.size()}};
    return list;
}

QString BrowserPageModel::contentState() const {
    if (!listing_)
        return QStringLiteral("loading");
    const AsyncValue<BrowseResult>& value = listing_->state();
    // Tested before the value, so an error takes over the page even if an older listing is still
    // held. A credential failure of this source gets a state of its own.
    if (value.hasError())
        return credentialFailureOf(value.error(), sourceId_) ? QStringLiteral("credentials")
                                                             : QStringLiteral("error");
    const BrowseResult* result = value.valueOrNull();
    if (!result)
        return QStringLiteral("loading");
    // Comes before the check for the last played entry: an empty folder has no row to reveal and
    // need not wait for it.
    if (result->items.empty())
        return QStringLiteral("empty");
    // The same condition that holds the rows back in updateRows. Without this state the page would
    // announce rows while the model is still empty.
    if (!lastPlayedSettled_)
        return QStringLiteral("waiting");
    return QStringLiteral("rows");
}

QString BrowserPageModel::errorText() const {
    if (!listing_ || !listing_->state().hasError())
        return {};
    return failureText(listing_->state().error());
}

// Empty unless the error is a credential failure, the same test by which contentState answers
// "credentials".
QString BrowserPageModel::credentialStatus() const {
    if (!listing_ || !listing_->state().hasError())
        return {};
    const auto failure = credentialFailureOf(listing_->state().error(), sourceId_);
    return failure ? credentialStatusName(failure->status()) : QString();
}

bool BrowserPageModel::isGridView() const {
    return settings_ && settings_->state().isGridView;
}

bool BrowserPageModel::hasVideo() const {
    return std::any_of(items().cbegin(), items().cend(),
                       [](const SourceItem& item) { return item.type == MediaType::video; });
}

bool BrowserPageModel::isSelectionMode() const {
    return container().read(selectionProvider).state().isSelectionMode;
}

int BrowserPageModel::selectedCount() const {
    return int(container().read(selectionProvider).state().selectedCount());
}

bool BrowserPageModel::allSelected() const {
    return container().read(selectionProvider).isAllSelected(items());
}

// True from the moment runFileOperation sets the type until it clears it again, whether or not the
// file service reports progress yet.
bool BrowserPageModel::operationRunning() const {
    return container().read(browserFileOperationProvider).state().has_value();
}

namespace {

// Joins two states: the browser's operation type decides whether there is a strip at all, and the
// file service's state adds its details. Those count only while the service is working on the same
// type. If the browser runs a move while the service still shows a copy, the strip gets its texts
// without details.
std::optional<browser::StripTexts> stripOf(ProviderContainer& c) {
    const std::optional<FileOperationType> type = c.read(browserFileOperationProvider).state();
    if (!type)
        return std::nullopt;
    const FileOperationState& state = c.read(fileOperationProvider).state();
    std::optional<FileOperationState> own;
    if (state.isOperating && state.operation == type)
        own = state;
    return browser::stripTexts(*type, own);
}

} // namespace

QString BrowserPageModel::stripLine1() const {
    const auto strip = stripOf(container());
    return strip ? strip->line1 : QString();
}

QString BrowserPageModel::stripLine2() const {
    const auto strip = stripOf(container());
    return strip ? strip->line2 : QString();
}

// -1 stands for no strip or no known progress, which keeps it apart from a real progress of 0.
qreal BrowserPageModel::stripProgress() const {
    const auto strip = stripOf(container());
    return strip && strip->progress ? *strip->progress : -1.0;
}

// ---- header and navigation

void BrowserPageModel::refresh() {
    invalidateSinglePathBrowse(container(), listingKey());
}

// Goes back by popping pages, one for each step that popsToCrumb counts. The count is worked out
// once before the first pop, because path_ belongs to the page that is being left.
void BrowserPageModel::navigateToCrumb(const QString& crumbPath) {
    AppRouter& router = container().read(routerProvider);
    for (int pops = browser::popsToCrumb(path_, crumbPath); pops > 0; --pops)
        router.pop();
}

void BrowserPageModel::goHome() {
    container().read(routerProvider).go(QStringLiteral("/"));
}

void BrowserPageModel::back() {
    AppRouter& router = container().read(routerProvider);
    if (router.canPop())
        router.pop();
}

// Called with each scroll position, but signals only when the button's visibility flips, so the
// bindings are not woken by ordinary scrolling.
void BrowserPageModel::setScrollOffset(qreal offset) {
    const bool visible = browser::backToTopVisible(offset);
    if (visible == backToTopVisible_)
        return;
    backToTopVisible_ = visible;
    emit backToTopVisibleChanged();
}

QVariantList BrowserPageModel::sortMenuEntries() const {
    // Until start() has set settings_, ascending by name is marked as the current choice.
    const SortOrder current = settings_ ? settings_->state().sortOrder : SortOrder::nameAsc;
    // The entry's value is the order's number in the enum, which chooseSort turns back into a
    // SortOrder.
    const auto entry = [&](SortOrder order, const char* text, const char* icon, bool divider) {
        return menuEntry(int(order), trId(text), icon, order == current, divider);
    };
    return {entry(SortOrder::nameAsc, "browser.nameAsc", "sort_by_alpha", false),
            entry(SortOrder::nameDesc, "browser.nameDesc", "sort_by_alpha", false),
            entry(SortOrder::dateDesc, "browser.dateNewest", "calendar_today", true),
            entry(SortOrder::dateAsc, "browser.dateOldest", "calendar_today", false),
            entry(SortOrder::sizeDesc, "browser.sizeLargest", "storage", true),
            entry(SortOrder::sizeAsc, "browser.sizeSmallest", "storage", false)};
}

void BrowserPageModel::chooseSort(const QVariant& value) {
    bool ok = false;
    const int position = value.toInt(&ok);
    // The value comes from the view as a QVariant. Anything that is no number, or lies outside 0
    // to kSortOrderCount - 1, must be refused before the cast below makes an enum of it.
    if (!ok || position < 0 || position >= kSortOrderCount || !settings_)
        return;
    auto store = [](QPointer<BrowserPageModel> self, BrowserSettingsNotifier* settings,
                    SortOrder order) -> QCoro::Task<> {
        // The listing is refreshed only after the new order has been stored, so that the reload
        // can already follow it. The setting is kept even if the page closes during the wait.
        QCoro::Task<> storing = settings->setSortOrder(order);
        co_await std::move(storing);
        if (self)
            self->refresh();
    };
    spawn(store(this, settings_, static_cast<SortOrder>(position)),
          QStringLiteral("[BrowserPage] sort"));
}

// The two switches are labelled with what choosing them will do, not with the present state: while
// hidden files are shown, the entry offers to hide them.
QVariantList BrowserPageModel::moreMenuEntries() const {
    const bool hidden = settings_ && settings_->state().showHidden;
    const bool all = settings_ && settings_->state().showAllFiles;
    return {menuEntry(QStringLiteral("refresh"), trId("common.refresh"), "refresh"),
            menuEntry(QStringLiteral("hidden"),
                      trId(hidden ? "browser.hideHiddenFiles" : "browser.showHiddenFiles"),
                      hidden ? "visibility_off" : "visibility"),
            menuEntry(QStringLiteral("all_files"),
                      trId(all ? "browser.mediaFilesOnly" : "browser.showAllFiles"),
                      all ? "filter_list" : "filter_list_off"),
            menuEntry(QStringLiteral("save_as_source"), trId("browser.saveAsSource"),
                      "bookmark_add", false, true, QStringLiteral("#60A5FA"))};
}

void BrowserPageModel::chooseMore(const QVariant& value) {
    const QString choice = value.toString();
    if (choice == u"refresh") {
        refresh();
        return;
    }
    if (choice == u"save_as_source") {
        saveAsSource();
        return;
    }
    // Refresh and saving were handled above because they work without settings_. What remains
    // needs it, and an unknown choice ends here.
    if (!settings_ || (choice != u"hidden" && choice != u"all_files"))
        return;
    auto store = [](QPointer<BrowserPageModel> self, BrowserSettingsNotifier* settings,
                    bool hidden, bool value) -> QCoro::Task<> {
        QCoro::Task<> storing =
            hidden ? settings->setShowHidden(value) : settings->setShowAllFiles(value);
        co_await std::move(storing);
        if (self)
            self->refresh();
    };
    const bool hidden = choice == u"hidden";
    // The new value is the opposite of the state at the moment of choosing, read before the
    // coroutine starts to store it.
    const bool next = hidden ? !settings_->state().showHidden : !settings_->state().showAllFiles;
    spawn(store(this, settings_, hidden, next), QStringLiteral("[BrowserPage] settings"));
}

// Asks for no refresh, unlike the sort and filter choices: the same items are merely laid out
// differently.
void BrowserPageModel::toggleGridView() {
    if (settings_)
        spawn(settings_->setGridView(!settings_->state().isGridView),
              QStringLiteral("[BrowserPage] view"));
}

// ---- opening

void BrowserPageModel::openRow(int index) {
    // The index comes from the view and may be out of date after the listing has changed, so it is
    // checked against the current items.
    if (index < 0 || index >= int(items().size()))
        return;
    spawn(openItem(items()[std::size_t(index)]), QStringLiteral("[BrowserPage] open"));
}

void BrowserPageModel::playFromFolder() {
    if (const auto target = browser::playFromFolderTarget(items(), lastPlayed_))
        spawn(openItem(*target), QStringLiteral("[BrowserPage] play folder"));
}

// Takes the entry by value: the coroutine keeps its own copy, and a listing that reloads during
// playback set-up cannot pull it away. Of all the types, video and audio alone have to wait,
// because their address must be resolved first.
QCoro::Task<> BrowserPageModel::openItem(SourceItem item) {
    AppRouter& router = container().read(routerProvider);
    switch (item.type) {
    case MediaType::folder:
        router.goToBrowser(sourceId_, item.path);
        break;
    case MediaType::video:
    case MediaType::audio: {
        QCoro::Task<> playing = playItem(std::move(item));
        co_await std::move(playing);
        break;
    }
    case MediaType::image: {
        // The viewer gets the images picked from this listing. startIndex counts within that set,
        // so it can differ from the row's index when folders or videos stand between the images.
        browser::ImageSelection selection = browser::imageSelectionFor(items(), item);
        ImageViewerArgs args;
        args.sourceId = sourceId_;
        args.images = std::move(selection.images);
        args.startIndex = selection.startIndex;
        args.directoryPath = path_;
        router.goToImageViewer(QVariant::fromValue(args));
        break;
    }
    case MediaType::document:
        router.goToPdfViewer(QVariant::fromValue(PdfViewerArgs{sourceId_, item, path_}));
        break;
    default:
        break;
    }
    co_return;
}

QCoro::Task<> BrowserPageModel::playItem(SourceItem item) {
    QPointer<BrowserPageModel> self(this);
    // Container, source and folder are taken before the wait, so that resolving the stream needs
    // nothing more from the page.
    ProviderContainer& ref = container();
    const QString sourceId = sourceId_;
    const QString folder = path_;
    // Carries any other exception out of the try block, so a single check of `self` below covers
    // success and failure alike.
    std::exception_ptr failure;
    PlaybackHandle handle;
    try {
        QCoro::Task<PlaybackHandle> resolving =
            playbackHandleOf(ref.read(sourceManagerProvider), sourceId, item);
        handle = co_await std::move(resolving);
    } catch (const SmbStreamUnavailableException& unavailable) {
        // The log entry is written in any case, with the underlying cause if there is one; the
        // message to the user needs the page to be still there.
        QString detail;
        if (unavailable.cause())
            detail = describeException(unavailable.cause());
        FileLogService::instance().warning(
            kBrowserPageModelTag, QStringLiteral("No stream for ") + item.title +
                                      QStringLiteral(": ") + smbFailureName(unavailable.reason()) +
                                      QLatin1Char(' ') + detail);
        if (self)
            self->showSnack(unavailable.userMessage(LocaleSettings::instance().currentLocale()));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A credential failure can open the player, which then shows the problem. When the helper
        // answers false it has not taken the failure over, and the plain message appears.
        if (!HistoryPlaybackHelper::openPlayerForCredentialFailure(
                self.get(), ref, failure, item.path, sourceId, item.thumbnailUrl, item.title))
            showSnack(trId("player.failedPlay", {failureText(failure)}));
        co_return;
    }
    // Queued entries keep their paths: the player asks the source for each one's address.
    ref.read(playQueueProvider)
        .initQueue(item, items(), folder, [](const SourceItem& entry) { return entry.path; },
                   PlaybackOrigin::browser, sourceId);
    PlayerMediaItem::Extras extras;
    extras.subtitle = item.parentPath;
    extras.metadata = FilenameParser::buildPlayerMetadata(item.title, item.path, item.durationSeconds);
    extras.origin = PlaybackOrigin::browser;
    // Copied before the handle is moved into the extras on the next line, after which its url
    // could no longer be relied on.
    const QString url = handle.url;
    extras.playbackHandle = std::move(handle);
    ref.read(routerProvider)
        .goToPlayer(QVariant::fromValue(
            PlayerMediaItem(url, item.title, sourceId, item.path, std::move(extras))));
}

void BrowserPageModel::showSnack(const QString& text, bool floating, bool error) {
    container().read(routerProvider).snackBars().show(
        {.text = text, .floating = floating, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

// ---- selection and file operations

void BrowserPageModel::toggleRowSelection(int index) {
    if (index >= 0 && index < int(items().size()))
        container().read(selectionProvider).toggleSelection(items()[std::size_t(index)].path);
}

void BrowserPageModel::exitSelectionMode() {
    container().read(selectionProvider).exitSelectionMode();
}

void BrowserPageModel::selectAllOrNone() {
    SelectionNotifier& selection = container().read(selectionProvider);
    // With everything selected, the button leaves selection mode altogether and does not stay in
    // it with nothing selected.
    if (selection.isAllSelected(items()))
        selection.exitSelectionMode();
    else
        selection.selectAll(items());
}

void BrowserPageModel::copySelected() {
    spawn(transferSelected(false), QStringLiteral("[BrowserPage] copy"));
}

void BrowserPageModel::moveSelected() {
    spawn(transferSelected(true), QStringLiteral("[BrowserPage] move"));
}

void BrowserPageModel::deleteSelected() {
    spawn(deleteSelectedEntries(), QStringLiteral("[BrowserPage] delete"));
}

// True means the caller has to stop, and the user has already been told why. Batch callers test
// for an empty selection first, so pressing the button with nothing selected shows no message.
bool BrowserPageModel::refuseWhileBusy() {
    if (!container().read(browserFileOperationProvider).state())
        return false;
    showSnack(trId("fileOperations.busy"));
    return true;
}

// Opens the picker page and waits until it closes. The result is empty when the page could not be
// opened or closed without a string, as when the user goes back; callers treat both as a cancel.
QCoro::Task<std::optional<QString>> BrowserPageModel::pickDirectory(bool move, int count,
                                                                    QStringList excluded,
                                                                    QString startPath) {
    AppRouter& router = container().read(routerProvider);
    const QVariantMap properties{{QStringLiteral("sourceId"), sourceId_},
                                 {QStringLiteral("operation"),
                                  move ? QStringLiteral("move") : QStringLiteral("copy")},
                                 {QStringLiteral("itemCount"), count},
                                 {QStringLiteral("excludePaths"), excluded},
                                 {QStringLiteral("initialPath"), startPath}};
    AppRoute* picker =
        router.pushPage(RouteComponent::ofType(QStringLiteral("DirectoryPickerPage"), properties));
    if (!picker)
        co_return std::nullopt;
    // Kept in the coroutine, so the answer can be read after the picker's route has been closed.
    const SharedFuture<QVariant> closed = picker->completion();
    const QVariant result = co_await closed;
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<bool> BrowserPageModel::confirm(QVariantMap question) {
    AppRouter& router = container().read(routerProvider);
    AppRoute* dialog =
        router.openModal(RouteComponent::ofType(QStringLiteral("BrowserConfirmDialog"), question));
    if (!dialog)
        co_return false;
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    // Nothing but a boolean true counts as consent. A dialog that is dismissed without an answer
    // therefore means no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<> BrowserPageModel::transferSelected(bool move) {
    QPointer<BrowserPageModel> self(this);
    // A copy, as are the entries below: changes to the selection or the listing while the picker
    // is open do not alter what will be transferred.
    const SelectionState selection = container().read(selectionProvider).state();
    const std::vector<SourceItem> entries = browser::selectedEntries(items(), selection.selectedPaths);
    if (entries.empty() || refuseWhileBusy())
        co_return;
    // A move must not offer the selected folders as targets, since a folder cannot be moved into
    // itself. A copy excludes nothing.
    const QStringList excluded = move ? selection.selectedPaths : QStringList{};
    QCoro::Task<std::optional<QString>> picking =
        pickDirectory(move, int(entries.size()), excluded, path_);
    const std::optional<QString> target = co_await std::move(picking);
    if (!target || !self)
        co_return;
    // Done only after a target has been chosen, so cancelling the picker leaves the selection as
    // it was.
    container().read(selectionProvider).exitSelectionMode();
    QCoro::Task<> running = runTransfer(move, pathsOf(entries), *target);
    co_await std::move(running);
}

QCoro::Task<> BrowserPageModel::runTransfer(bool move, QStringList paths, QString destination) {
    const QString sourceId = sourceId_;
    // Everything is captured by value because the function is called later, inside
    // runFileOperation, and not while this statement runs. The lambda itself is no coroutine; it
    // just returns the task of the file service.
    OperationRun run = [sourceId, paths, destination, move](FileOperationNotifier& files) {
        return move ? files.moveItems(sourceId, paths, destination)
                    : files.copyItems(sourceId, paths, destination);
    };
    QCoro::Task<> running = runFileOperation(
        move ? FileOperationType::move : FileOperationType::copy, std::move(run),
        trId(move ? "common.move" : "common.copy"),
        [move](int n) {
            return trId(move ? "fileOperations.itemsMoved" : "fileOperations.itemsCopied",
                        {QString::number(n)});
        },
        destination);
    co_await std::move(running);
}

QCoro::Task<> BrowserPageModel::runDelete(QStringList paths) {
    const QString sourceId = sourceId_;
    // deleteItems takes the paths first and the source second, the other way round from moveItems
    // and copyItems. The final empty argument says that no folder besides the page's own needs a
    // refresh.
    QCoro::Task<> running = runFileOperation(
        FileOperationType::delete_,
        [sourceId, paths](FileOperationNotifier& files) { return files.deleteItems(paths, sourceId); },
        trId("common.delete"),
        [](int n) { return trId("fileOperations.itemsDeleted", {QString::number(n)}); },
        std::nullopt);
    co_await std::move(running);
}

QCoro::Task<> BrowserPageModel::deleteSelectedEntries() {
    QPointer<BrowserPageModel> self(this);
    // The dialog and the deletion both work from this copy, so what gets deleted is exactly what
    // the user was asked about, even if the selection changes meanwhile.
    const SelectionState selection = container().read(selectionProvider).state();
    const std::vector<SourceItem> entries = browser::selectedEntries(items(), selection.selectedPaths);
    if (entries.empty() || refuseWhileBusy())
        co_return;
    // The dialog lists just the entries in summary.shown, with `more` passed beside them, while
    // the deletion further down covers all the selected entries.
    const browser::DeleteSummary summary = browser::batchDeleteSummary(entries);
    QVariantList shown;
    for (const auto& [name, isFolder] : summary.shown)
        shown << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("isFolder"), isFolder}};
    QCoro::Task<bool> asking = confirm({{QStringLiteral("title"), summary.title},
                                        {QStringLiteral("message"), summary.message},
                                        {QStringLiteral("entries"), shown},
                                        {QStringLiteral("more"), summary.more}});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    container().read(selectionProvider).exitSelectionMode();
    QCoro::Task<> running = runDelete(pathsOf(entries));
    co_await std::move(running);
}

// The common path of copy, move and delete: mark the browser busy, run the work, clear the mark,
// refresh the listings concerned and report. `success` turns the number of finished items into the
// message, and `verb` is used when a failure brings no text of its own.
QCoro::Task<> BrowserPageModel::runFileOperation(FileOperationType type, OperationRun run,
                                                 QString verb, std::function<QString(int)> success,
                                                 std::optional<QString> alsoRefresh) {
    // Taken before the first wait: the outcome is reported even after the screen closed.
    ProviderContainer& ref = container();
    // The queue may be gone by the time the work ends, so it is held weakly and tested before a
    // message is shown.
    QPointer<SnackBarQueue> snackBars = &ref.read(routerProvider).snackBars();
    const QString sourceId = sourceId_;
    const QString folder = path_;
    auto& running = ref.read(browserFileOperationProvider);
    // Set before the work begins: from here on refuseWhileBusy turns away other operations and the
    // strip is shown.
    running.set(type);
    FileOperationResult result;
    try {
        QCoro::Task<FileOperationResult> working = run(ref.read(fileOperationProvider));
        result = co_await std::move(working);
    } catch (...) {
        // The mark has to be cleared on this path too, or refuseWhileBusy would refuse all later
        // operations. The exception then goes on to the spawned caller, without a refresh or a
        // message from here.
        running.set(std::nullopt);
        throw;
    }
    running.set(std::nullopt);
    // A set, so a folder named twice is refreshed once: copying within "/a" gives the single key
    // "s1:/a", while copying from "/a" to "/b" gives two. The refresh happens after a reported
    // failure as well, because some of the items may already have been handled.
    QSet<QString> keys{sourceId + QLatin1Char(':') + folder};
    if (alsoRefresh)
        keys.insert(sourceId + QLatin1Char(':') + *alsoRefresh);
    for (const QString& key : keys)
        invalidateSinglePathBrowse(ref, key);
    if (!snackBars)
        co_return;
    if (!result.success)
        snackBars->show({.text = result.error.value_or(trId("fileOperations.failedCount", {verb})),
                         .floating = true,
                         .tone = SnackBarTone::error});
    else
        snackBars->show({.text = success(result.successCount), .floating = true});
}

// ---- item options

void BrowserPageModel::longPressRow(int index) {
    if (index < 0 || index >= int(items().size()))
        return;
    spawn(showItemOptions(items()[std::size_t(index)]), QStringLiteral("[BrowserPage] options"));
}

// A failed lookup is logged and answered with false, so the options menu still opens and simply
// offers to add the entry to the favourites.
QCoro::Task<bool> BrowserPageModel::isFavorite(SourceItem item) {
    try {
        QCoro::Task<bool> asking =
            container().read(playlistManagerProvider).isLiked(item.path, sourceId_);
        const bool liked = co_await std::move(asking);
        co_return liked;
    } catch (...) {
        FileLogService::instance().warning(kBrowserPageModelTag,
                                           QStringLiteral("isLiked failed for ") + item.title +
                                               QStringLiteral(": ") +
                                               describeException(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> BrowserPageModel::setFavorite(SourceItem item, bool add) {
    QPointer<BrowserPageModel> self(this);
    PlaylistManager& playlists = container().read(playlistManagerProvider);
    try {
        if (add) {
            QCoro::Task<> adding =
                playlists.addToPlaylist(item.path, kLikedPlaylistId, sourceId_, item.thumbnailUrl,
                                        item.title, durationMsOf(item));
            co_await std::move(adding);
        } else {
            // Removal names the entry by the joined key "source:path", whereas adding takes the
            // path and the source separately.
            QCoro::Task<> removing = playlists.removeFromPlaylist(
                sourceId_ + QLatin1Char(':') + item.path, kLikedPlaylistId);
            co_await std::move(removing);
        }
    } catch (...) {
        FileLogService::instance().warning(
            kBrowserPageModelTag, QStringLiteral("Favourite ") +
                                      (add ? QStringLiteral("add") : QStringLiteral("remove")) +
                                      QStringLiteral(" failed for ") + item.title +
                                      QStringLiteral(": ") +
                                      describeException(std::current_exception()));
        // The failure has been logged by now, page or no page. Returning from here keeps the
        // success message below from appearing.
        if (self)
            self->showSnack(trId("player.actionFailed"));
        co_return;
    }
    if (self)
        self->showSnack(trId(add ? "favorites.added" : "favorites.removed", {item.title}));
}

QCoro::Task<> BrowserPageModel::showItemOptions(SourceItem item) {
    QPointer<BrowserPageModel> self(this);
    const bool media = isMediaEntry(item);
    bool favorite = false;
    // Has to be known before the menu is built, since the favourite entry's label, icon and action
    // depend on it. Other entries skip the lookup and open their menu without this wait.
    if (media) {
        QCoro::Task<bool> checking = isFavorite(item);
        favorite = co_await std::move(checking);
    }
    if (!self)
        co_return;
    QList<TVMenuEntry> entries;
    if (media) {
        entries << tvEntry("play", trId("common.play"), "play_arrow");
        entries << tvEntry("addToPlaylist", trId("playlist.addTo"), "playlist_add");
        entries << (favorite ? tvEntry("unfavorite", trId("player.removeFavorites"), "favorite")
                             : tvEntry("favorite", trId("player.addFavorites"), "favorite_border"));
        entries << tvEntry("addTags", trId("tag.addTags"), "label_outline");
    }
    // The divider separates this group from the media options above and is left out when there are
    // none.
    entries << tvEntry("select", trId("common.select"), "check_circle", media);
    entries << tvEntry("copy", trId("common.copy"), "content_copy");
    entries << tvEntry("move", trId("common.move"), "drive_file_move");
    entries << tvEntry("delete", trId("common.delete"), "delete", true, QColor(0xEF, 0x44, 0x44));
    QCoro::Task<std::optional<QVariant>> showing =
        showTVMenu(container().read(routerProvider), entries, item.title, QColor(0x1E, 0x29, 0x3B));
    const std::optional<QVariant> chosen = co_await std::move(showing);
    if (!chosen || !self)
        co_return;
    // Each branch below matches a value given to tvEntry above; a string that fits no branch does
    // nothing.
    const QString action = chosen->toString();
    if (action == u"play") {
        QCoro::Task<> opening = openItem(item);
        co_await std::move(opening);
    } else if (action == u"addToPlaylist") {
        QCoro::Task<> adding =
            showAddToPlaylistMenu(self.get(), container(), item.path, sourceId_,
                                  item.thumbnailUrl, item.title, durationMsOf(item));
        co_await std::move(adding);
    } else if (action == u"favorite" || action == u"unfavorite") {
        QCoro::Task<> setting = setFavorite(item, action == u"favorite");
        co_await std::move(setting);
    } else if (action == u"addTags") {
        QCoro::Task<std::optional<bool>> tagging = TagSelectorSheet::show(
            container().read(routerProvider), sourceId_ + QLatin1Char(':') + item.path, item.title);
        co_await std::move(tagging);
    } else if (action == u"select") {
        // Starts selection mode with this entry as its first one, which brings the batch actions
        // into reach.
        container().read(selectionProvider).enterSelectionMode(item.path, sourceId_);
    } else if (action == u"copy" || action == u"move") {
        QCoro::Task<> moving = transferItem(item, action == u"move");
        co_await std::move(moving);
    } else if (action == u"delete") {
        QCoro::Task<> deleting = deleteItem(item);
        co_await std::move(deleting);
    }
}

QCoro::Task<> BrowserPageModel::transferItem(SourceItem item, bool move) {
    QPointer<BrowserPageModel> self(this);
    if (refuseWhileBusy())
        co_return;
    // The entry itself is no valid target for its own move. The picker opens in the entry's parent
    // folder, or at the root when the parent is unknown.
    const QStringList excluded = move ? QStringList{item.path} : QStringList{};
    QCoro::Task<std::optional<QString>> picking =
        pickDirectory(move, 1, excluded, item.parentPath.value_or(QStringLiteral("/")));
    const std::optional<QString> target = co_await std::move(picking);
    if (!target || !self)
        co_return;
    QCoro::Task<> running = runTransfer(move, {item.path}, *target);
    co_await std::move(running);
}

QCoro::Task<> BrowserPageModel::deleteItem(SourceItem item) {
    QPointer<BrowserPageModel> self(this);
    if (refuseWhileBusy())
        co_return;
    // Has three meanings for singleDeleteText: empty for a file, -1 for a folder whose contents
    // could not be read, and otherwise the number of entries, so a folder with 12 of them gives 12
    // and an empty one 0.
    std::optional<int> count;
    if (item.isFolder()) {
        // The folder's own listing, by the screen's rules: what it would show is what it holds.
        std::shared_ptr<SinglePathBrowse> listing =
            container().watch(singlePathBrowseProvider, sourceId_ + QLatin1Char(':') + item.path);
        // A change signal does not have to mean that loading is over, so the state is tested again
        // after each one. A single wait lasts at most 30 s; when it runs out, the loop ends and
        // the question is asked with what is known by then.
        while (listing->state().isLoading()) {
            QCoro::Task<bool> settling = awaitSignalOrTimeout(
                listing.get(), &NotifierBase::changed, std::chrono::seconds(30));
            const bool changed = co_await std::move(settling);
            if (!changed)
                break;
        }
        const BrowseResult* listed = listing->state().valueOrNull();
        // A listing that failed but still holds an older value counts as unknown, so the user is
        // not shown an outdated number.
        count = listed && !listing->state().hasError() ? int(listed->items.size()) : -1;
    }
    // The loop above worked with the shared listing alone. From here on the page itself is needed
    // again, both for the dialog and for the deletion.
    if (!self)
        co_return;
    const browser::FolderDeleteText text = browser::singleDeleteText(count);
    QCoro::Task<bool> asking =
        confirm({{QStringLiteral("title"), trId("fileOperations.deleteOneTitle", {item.title})},
                 {QStringLiteral("message"), text.message},
                 {QStringLiteral("warning"), text.warning}});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    QCoro::Task<> running = runDelete({item.path});
    co_await std::move(running);
}

// ---- save as source

void BrowserPageModel::saveAsSource() {
    spawn(saveFolderAsSource(), QStringLiteral("[BrowserPage] save as source"));
}

QCoro::Task<> BrowserPageModel::saveFolderAsSource() {
    QPointer<BrowserPageModel> self(this);
    // Refers to `self`, which lives in this coroutine's frame, so it stays usable across the
    // waits. Once the page is closed, the messages are dropped without notice.
    const auto say = [&self](const QString& text) {
        if (self)
            self->showSnack(text, false);
    };
    // The root names no folder below the source, so there would be nothing to save as a new start
    // point.
    if (path_.isEmpty() || path_ == QStringLiteral("/")) {
        say(trId("browser.navigateToFolderFirst"));
        co_return;
    }
    SourceManager& manager = container().read(sourceManagerProvider);
    QCoro::Task<std::optional<MediaSource>> reading = manager.getSettledSource(sourceId_);
    const std::optional<MediaSource> source = co_await std::move(reading);
    if (!source) {
        say(trId("browser.failedGetSource"));
        co_return;
    }
    // The new source takes over the stored password further down, so one that cannot be read must
    // stop the process here and not be saved again.
    if (source->credentialStatus != CredentialStatus::ok) {
        say(trId("credentials.saveFolderPasswordUnreadable"));
        co_return;
    }
    // What gets saved is a share and a start path within it, and SmbConfig is the configuration
    // that has them.
    if (source->type != SourceType::smb) {
        say(trId("browser.smbOnly"));
        co_return;
    }
    SmbConfig config;
    try {
        config = source->configByKind<SmbConfig>();
    } catch (...) {
        say(trId("browser.failedReadSource"));
        co_return;
    }
    const browser::SavedFolderSource saved = browser::savedFolderSource(config, path_);
    SmbConfig next;
    // Host, port and login are taken over unchanged, so the new source connects just like the old
    // one. Share and start path come from the folder being shown.
    next.host = config.host;
    next.port = config.port;
    next.username = config.username;
    next.password = config.password;
    next.domain = config.domain;
    next.share = saved.share;
    next.startPath = saved.startPath;
    const MediaSource added = MediaSource::smb(next, saved.name);
    std::exception_ptr failure;
    try {
        QCoro::Task<> adding = manager.addSource(added);
        co_await std::move(adding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugConsole(QStringLiteral("Failed to add source: ") + failureText(failure));
        // Stays empty unless the exception is one that credentialSaveErrorText has a text for; the
        // user then sees the general message.
        std::optional<QString> vault;
        try {
            // Thrown again merely to sort it by type: standard exceptions can be asked for a
            // credential text, others are noted for debugging and end in the general message.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            vault = credentialSaveErrorText(error);
        } catch (...) {
            bestEffort(FailureLevel::debug, kBrowserPageModelTag,
                       QStringLiteral("Reading the vault's save error"));
        }
        say(vault.value_or(trId("sources.addFailed")));
        co_return;
    }
    if (!self)
        co_return;
    // Makes the list of sources subscribe anew so that it takes in the source just added. The
    // provider need not exist, hence the check.
    if (self->container().exists(sourcesProvider))
        self->container().read(sourcesProvider).resubscribe();
    // "OK" only takes the bar down.
    self->container().read(routerProvider).snackBars().show(
        {.text = trId("sources.added", {saved.name}), .actionLabel = trId("common.ok")});
}

// ---- reveal and restoration

QQuickWindow* BrowserPageModel::window() const {
    return rowsView_ ? rowsView_->window() : nullptr;
}

// Returns the item the view has built for a row. Views build items only around the visible part,
// so null is a normal answer for a row far away, as it is for the -1 of an unknown path.
QQuickItem* BrowserPageModel::rowItem(int index) const {
    if (!rowsView_ || index < 0)
        return nullptr;
    QQuickItem* item = nullptr;
    // Called by name because rowsView_ is known here merely as a QQuickItem; list and grid views
    // both offer this method.
    QMetaObject::invokeMethod(rowsView_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                              Q_ARG(int, index));
    return item;
}

QString BrowserPageModel::focusedRowPath() const {
    QQuickWindow* w = window();
    if (!w || !rowsView_)
        return {};
    // The focused item's ancestor that is a row of the view carries the row's path.
    for (QQuickItem* item = w->activeFocusItem(); item && item != rowsView_;
         item = item->parentItem()) {
        const QVariant path = item->property("rowPath");
        // A row's parent is the view's content item, and that item's parent is the view, so a real
        // row sits exactly two levels below. The check passes over nested items that happen to
        // have the same property.
        if (path.isValid() && item->parentItem() &&
            item->parentItem()->parentItem() == rowsView_)
            return path.toString();
    }
    return {};
}

bool BrowserPageModel::rowFullyVisible(const QString& path) const {
    QQuickItem* row = rowItem(rows_.indexOf(path));
    if (!row || !rowsView_)
        return false;
    // The row's box in the view's coordinates, compared with half a pixel of tolerance for
    // rounding. In a view 600 high, a row ending at 600.4 counts as visible and one ending at 601
    // does not.
    const QRectF box = row->mapRectToItem(rowsView_, QRectF(0, 0, row->width(), row->height()));
    return box.top() >= -0.5 && box.bottom() <= rowsView_->height() + 0.5;
}

void BrowserPageModel::alignRow(QQuickItem* row) {
    const QRectF box = row->mapRectToItem(rowsView_, QRectF(0, 0, row->width(), row->height()));
    const qreal viewHeight = rowsView_->height();
    const qreal contentY = rowsView_->property("contentY").toReal();
    const qreal originY = rowsView_->property("originY").toReal();
    const qreal contentHeight = rowsView_->property("contentHeight").toReal();
    const qreal topMargin = rowsView_->property("topMargin").toReal();
    const qreal bottomMargin = rowsView_->property("bottomMargin").toReal();
    // Scrolls by the distance between the row's present top and its resting place. With contentY
    // 1000, a view of 600, and a row 100 high at 50, the place is 0.3 * 500 = 150 and the result
    // 1000 + 50 - 150 = 900.
    const qreal wanted = contentY + box.top() - kRevealAlignment * (viewHeight - box.height());
    const qreal lowest = originY - topMargin;
    // A list shorter than the view would put the upper limit below the lower one, which std::clamp
    // does not allow. With content 300, view 600 and no margins, -300 is raised to 0 and the list
    // stays at its top.
    const qreal highest = std::max(lowest, originY + contentHeight + bottomMargin - viewHeight);
    rowsView_->setProperty("contentY", std::clamp(wanted, lowest, highest));
}

void BrowserPageModel::focusRow(QQuickItem* row, bool force) {
    // The user's own focus on a row wins over a reveal that does not insist.
    if (!force && !focusedRowPath().isEmpty())
        return;
    // On a covered page the row is left without focus, as taking it would draw the keys away from
    // the page on top.
    if (isCurrentRoute())
        row->forceActiveFocus(Qt::OtherFocusReason);
}

void BrowserPageModel::startReveal(const QString& path, bool force) {
    spawn(reveal({path, force}), QStringLiteral("[BrowserPage] reveal"));
}

// Picks up a reveal that was put off for lack of a window or because another page was on top.
// While the page is covered nothing happens here; afterReturn resumes the request instead.
void BrowserPageModel::resumePendingReveal() {
    if (!pendingReveal_ || !window() || covered_)
        return;
    const RevealRequest pending = *pendingReveal_;
    // Cleared before the new start, because reveal may run at once and put the request back if it
    // still cannot go ahead.
    pendingReveal_.reset();
    startReveal(pending.path, pending.force);
}

QCoro::Task<> BrowserPageModel::reveal(RevealRequest request) {
    QPointer<BrowserPageModel> self(this);
    // Makes all earlier reveals outdated: if number 4 is waiting for a frame when number 5 starts,
    // 4 finds a different count on waking and ends. Counted before the window check, so a request
    // that is merely stored replaces a running one too.
    const quint64 generation = ++revealGeneration_;
    // Rows of a listing that stood already come while the screen is being made: without a
    // window no frame comes and the view has no size yet, so the reveal waits for one.
    if (!window()) {
        pendingReveal_ = request;
        co_return;
    }
    QCoro::Task<bool> drawn = afterNextFrame(window());
    co_await std::move(drawn);
    // While waiting, the page may have closed, a newer reveal may have begun or the view may have
    // been taken away. The same test follows the second wait.
    if (!self || generation != revealGeneration_ || !rowsView_)
        co_return;
    // The request is stored, not dropped, so it can be carried out when the page is on top again.
    if (!isCurrentRoute()) {
        pendingReveal_ = request;
        co_return;
    }
    const int target = rows_.indexOf(request.path);
    if (target < 0)
        co_return;
    int index = target;
    // Brings the row near enough for the view to build its item, without which rowItem would find
    // nothing to align or focus. The final position is set by alignRow after the next frame.
    QMetaObject::invokeMethod(rowsView_, "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, 1 /* Beginning */));
    // The row stands once the view laid itself out: then, in the same step, it goes to its
    // place in the viewport and takes the focus, so the reveal shows on the second frame.
    QCoro::Task<bool> built = afterNextFrame(window());
    co_await std::move(built);
    if (!self || generation != revealGeneration_ || !rowsView_)
        co_return;
    if (!isCurrentRoute()) {
        pendingReveal_ = request;
        co_return;
    }
    // The listing may have changed meanwhile: a row gone hands the focus to its nearest row.
    index = rows_.indexOf(request.path);
    // If the target was row 9 and the listing has shrunk to 6 rows, min(9, 5) gives the last row,
    // 5. With no rows left the result is -1, for which rowItem returns null, and nothing is
    // focused.
    if (index < 0)
        index = std::min(target, rows_.rowCount() - 1);
    if (QQuickItem* row = rowItem(index)) {
        alignRow(row);
        focusRow(row, request.force);
    }
}

// Notes the last played entry and the focused row at the moment another page covers this one.
// afterReturn compares them with the state it finds later.
void BrowserPageModel::didPushNext() {
    covered_ = true;
    lastPlayedWhenCovered_ = lastPlayed_;
    const QString focused = focusedRowPath();
    focusedWhenCovered_ = focused.isEmpty() ? std::nullopt : std::optional(focused);
}

void BrowserPageModel::didPopNext() {
    // Has to be cleared before afterReturn starts, since that coroutine ends as soon as it finds
    // the page covered.
    covered_ = false;
    spawn(afterReturn(), QStringLiteral("[BrowserPage] return"));
}

QCoro::Task<> BrowserPageModel::afterReturn() {
    QPointer<BrowserPageModel> self(this);
    // The route may still be in transition when the page above goes, so its state is checked after
    // each frame. Frames are counted from 0, so the loop gives up after kRouteFrames of them.
    for (int frame = 0;; ++frame) {
        QCoro::Task<bool> drawn = afterNextFrame(window());
        co_await std::move(drawn);
        // If another page has covered this one in the meantime, the next didPopNext starts a
        // return of its own.
        if (!self || covered_)
            co_return;
        if (isCurrentRoute())
            break;
        if (frame + 1 >= kRouteFrames)
            co_return;
    }
    // A reveal that was put off goes before the return rule and keeps its own `force`, so the two
    // do not compete for the focus.
    if (pendingReveal_) {
        const RevealRequest pending = *pendingReveal_;
        pendingReveal_.reset();
        startReveal(pending.path, pending.force);
        co_return;
    }
    browser::ReturnFacts facts;
    facts.lastPlayed = lastPlayed_;
    facts.lastPlayedWhenCovered = lastPlayedWhenCovered_;
    const QString focused = focusedRowPath();
    if (!focused.isEmpty())
        facts.focused = focused;
    facts.focusedWhenCovered = focusedWhenCovered_;
    // False when there is no last played entry, and also when its row is not built at present.
    facts.lastPlayedFullyVisible = lastPlayed_ && rowFullyVisible(*lastPlayed_);
    facts.rows = rows_.paths();
    // Insists on the focus: a row may well have it already after the return, and without `force`
    // focusRow would leave it there.
    if (const std::optional<QString> target = browser::revealAfterReturn(facts))
        startReveal(*target, true);
}

void BrowserPageModel::keepFocusInViewAfterStripSlidesIn() {
    QPointer<BrowserPageModel> self(this);
    // Waits out the strip's slide, because only then does the view have the height against which
    // visibility can be judged. The timer is kept in stripTimer_, where a later start takes its
    // place.
    stripTimer_ = ViewTimers::start(kAfterStripSlide, [self] {
        if (!self || !self->rowsView_)
            return;
        QQuickWindow* w = self->window();
        QQuickItem* focused = w ? w->activeFocusItem() : nullptr;
        // Acts only when the focus lies within the rows; a focused button elsewhere on the page is
        // no reason to scroll them.
        if (focused && focusIsWithin(self->rowsView_))
            ensureFocusedVisible(focused);
    });
}

} // namespace kestro
