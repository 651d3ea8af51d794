/*
 * Holds the state behind the folder browser and the home grid's sort mode, and registers it with
 * the provider container. Display settings come from the preferences store; each folder entry
 * connects to their changes and lists itself again through its source's adapter, publishing
 * loading, then data or failure. A separate entry turns a watch on the history store into the path
 * last played in a folder. Folder and last-played entries are both keyed by "source id:path". Sort
 * mode is a small state machine whose calls check the current state first, and a boolean view of
 * it is derived for the home grid.
 */
#include "presentation/providers/browser_providers.h"

#include <typeinfo>

#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "domain/media/media_item.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// The range is checked before the cast, since a stored number may match no enumerator. An absent
// value, -1 or kSortOrderCount itself gives nameAsc.
SortOrder sortOrderAt(std::optional<qint64> position) {
    if (!position || *position < 0 || *position >= kSortOrderCount)
        return SortOrder::nameAsc;
    return static_cast<SortOrder>(*position);
}

BrowserSettings storedBrowserSettings(const PreferencesStore& store) {
    BrowserSettings settings;
    settings.sortOrder = sortOrderAt(store.getInt(BrowserSettingsKeys::sortOrder));
    settings.showHidden = store.getBool(BrowserSettingsKeys::showHidden).value_or(false);
    settings.isGridView = store.getBool(BrowserSettingsKeys::isGridView).value_or(false);
    settings.showAllFiles = store.getBool(BrowserSettingsKeys::showAllFiles).value_or(false);
    return settings;
}

// An adapter that lists folders (the file trees, the IPTV playlists); any other adapter is
// refused by name.
FolderBrowsable& folderBrowsableOf(SourceAdapter& adapter, const QString& sourceId) {
    // The cast goes by the adapter's runtime type, so any adapter that also implements
    // FolderBrowsable passes. The error thrown otherwise leaves browseFolderOf and ends up as the
    // failure state of the SinglePathBrowse that asked.
    if (auto* folders = dynamic_cast<FolderBrowsable*>(&adapter))
        return *folders;
    throw FolderNotBrowsableError(
        QStringLiteral("Adapter %1 for source \"%2\" does not implement FolderBrowsable; "
                       "BrowserPage cannot render it. Update the adapter to extend "
                       "FileSystemAdapterBase or implement FolderBrowsable directly.")
            .arg(typeNameOf(typeid(adapter)), sourceId));
}

// A free coroutine over copies, so a listing that outlives its entry touches nothing freed.
QCoro::Task<BrowseResult> browseFolderOf(SourceManager& manager, BrowseKey key,
                                         BrowserSettings settings) {
    // The shared pointer stays in the coroutine frame until the listing is done, because `folders`
    // below is only a reference into the adapter.
    const std::shared_ptr<SourceAdapter> adapter = co_await manager.getAdapter(key.sourceId);
    FolderBrowsable& folders = folderBrowsableOf(*adapter, key.sourceId);
    const FolderPage page =
        co_await folders.browseFolder(key.path, settings.sortOrder, settings.showHidden);
    BrowseResult result;
    result.path = page.path;
    // A listing that broke off partway still counts as data: the items that were found are kept
    // and the error travels beside them.
    result.incompleteError = page.incompleteError;
    result.items.reserve(page.items.size());
    for (const MediaItem& item : page.items)
        result.items.push_back(browseEntryOf(item));
    co_return result;
}

} // namespace

// ---- settings

BrowserSettings BrowserSettings::copyWith(const BrowserSettingsChanges& changes) const {
    BrowserSettings next = *this;
    next.sortOrder = changes.sortOrder.value_or(sortOrder);
    next.showHidden = changes.showHidden.value_or(showHidden);
    next.isGridView = changes.isGridView.value_or(isGridView);
    next.showAllFiles = changes.showAllFiles.value_or(showAllFiles);
    return next;
}

BrowserSettingsNotifier::BrowserSettingsNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<BrowserSettings>(BrowserSettings{}, parent), store_(store) {
    publish(storedBrowserSettings(store_));
}

QCoro::Task<> BrowserSettingsNotifier::setSortOrder(SortOrder order) {
    // The notifier may be destroyed while the write is pending, hence the guarded pointer. The
    // state is read after the wait, not before: if setGridView finishes while this write is still
    // running, its change is already in state() and copyWith keeps it. The other setters follow
    // the same pattern.
    QPointer<BrowserSettingsNotifier> self(this);
    co_await store_.setInt(BrowserSettingsKeys::sortOrder, static_cast<qint64>(order));
    if (self)
        publish(state().copyWith({.sortOrder = order}));
}

QCoro::Task<> BrowserSettingsNotifier::setShowHidden(bool show) {
    QPointer<BrowserSettingsNotifier> self(this);
    co_await store_.setBool(BrowserSettingsKeys::showHidden, show);
    if (self)
        publish(state().copyWith({.showHidden = show}));
}

QCoro::Task<> BrowserSettingsNotifier::setGridView(bool isGrid) {
    QPointer<BrowserSettingsNotifier> self(this);
    co_await store_.setBool(BrowserSettingsKeys::isGridView, isGrid);
    if (self)
        publish(state().copyWith({.isGridView = isGrid}));
}

QCoro::Task<> BrowserSettingsNotifier::setShowAllFiles(bool showAll) {
    QPointer<BrowserSettingsNotifier> self(this);
    co_await store_.setBool(BrowserSettingsKeys::showAllFiles, showAll);
    if (self)
        publish(state().copyWith({.showAllFiles = showAll}));
}

// ---- one folder

BrowseKey BrowseKey::parse(const QString& key) {
    // "nas:/a:b" splits into "nas", "/a" and "b" and gives the path "/a:b". "nas:" has two
    // segments, the second empty, so its path is empty and not "/".
    const QStringList segments = key.split(QLatin1Char(':'));
    if (segments.size() < 2)
        return {key, QStringLiteral("/")};
    return {segments.first(), segments.mid(1).join(QLatin1Char(':'))};
}

QString parentPathOf(const QString& path) {
    if (path.isEmpty() || path == QStringLiteral("/"))
        return QStringLiteral("/");
    // For "/Movies/a.mkv" the last slash is at 7, which leaves "/Movies". For "/a.mkv" it is at 0
    // and for "a.mkv" it is -1; both fall through to "/", as cutting at 0 would give an empty
    // path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        return path.left(slash);
    return QStringLiteral("/");
}

SourceItem browseEntryOf(const MediaItem& item) {
    // Folder listings may leave the path out, so the id stands in for it, and the parent is
    // derived from whichever was taken.
    const QString path = item.path.value_or(item.id);
    const QString parent = parentPathOf(path);
    if (item.isFolder)
        return SourceItem::folder(item.title, parent, path, item.modifiedAt);
    return SourceItem::fromFile(item.title, path, parent, item.sizeBytes, item.modifiedAt);
}

SinglePathBrowse::SinglePathBrowse(ProviderContainer& container, QString key, QObject* parent)
    : Notifier<AsyncValue<BrowseResult>>(AsyncValue<BrowseResult>::loading(), parent),
      container_(container), key_(BrowseKey::parse(key)) {
    try {
        // If the settings cannot be read, settings_ stays null. list() then returns at once, so
        // the failure published here is not overwritten by a later refresh().
        settings_ = &container_.read(browserSettingsProvider);
    } catch (...) {
        publish(AsyncValue<BrowseResult>::failure(std::current_exception()));
        return;
    }
    // With this object as the connection's context, the connection ends with it and the lambda
    // does not run on a freed entry. Every settings change lists again, including one that affects
    // only the view, such as isGridView.
    connect(settings_, &NotifierBase::changed, this,
            [this] { spawn(list(), QStringLiteral("singlePathBrowseProvider")); });
    spawn(list(), QStringLiteral("singlePathBrowseProvider"));
}

void SinglePathBrowse::refresh() {
    spawn(list(), QStringLiteral("singlePathBrowseProvider"));
}

QCoro::Task<> SinglePathBrowse::list() {
    if (!settings_)
        co_return;
    // Taken before the first wait, so a listing started later, by a refresh or a settings change,
    // makes this one outdated.
    const quint64 generation = ++generation_;
    QPointer<SinglePathBrowse> self(this);
    // Points into the current state, so the value is copied into the new loading state; views can
    // go on showing the old items meanwhile.
    const BrowseResult* previous = state().valueOrNull();
    publish(AsyncValue<BrowseResult>::loading(previous ? std::optional(*previous) : std::nullopt));
    try {
        SourceManager& manager = container_.read(sourceManagerProvider);
        // The key and settings are copied into the callee, so a settings change during the wait
        // does not alter this listing; it starts another one.
        BrowseResult result = co_await browseFolderOf(manager, key_, settings_->state());
        // A newer listing started meanwhile owns the state.
        if (self && generation == generation_)
            publish(AsyncValue<BrowseResult>::data(std::move(result)));
    } catch (...) {
        if (self && generation == generation_)
            publish(AsyncValue<BrowseResult>::failure(std::current_exception()));
    }
}

// ---- last played in a folder

LastPlayedInDirectory::LastPlayedInDirectory(ProviderContainer& container, QString key,
                                             QObject* parent)
    : Notifier<AsyncValue<std::optional<QString>>>(AsyncValue<std::optional<QString>>::loading(),
                                                   parent) {
    const BrowseKey folder = BrowseKey::parse(key);
    // A media reference id is the source id, ":" and the path. With the source "nas" the prefix is
    // 4 long, so "nas:/Movies/a.mkv" gives "/Movies/a.mkv". Cutting by length also works for a
    // path that holds ":" itself.
    const qsizetype prefixLength = folder.sourceId.size() + 1;
    // The watch is owned here and ends with this object, so its callbacks never outlive it.
    auto onResult = [this, prefixLength](const std::optional<PlayHistoryRow>& row) {
        std::optional<QString> path;
        if (row)
            path = row->mediaRefId.mid(prefixLength);
        publish(AsyncValue<std::optional<QString>>::data(path));
    };
    auto onError = [this](std::exception_ptr error) {
        publish(AsyncValue<std::optional<QString>>::failure(error));
    };
    try {
        AppDatabase& db = container.read(databaseProvider);
        watch_ = db.historyDao().watchLastPlayedInDirectory(
            folder.sourceId, folder.path, std::move(onResult), std::move(onError));
    } catch (...) {
        publish(AsyncValue<std::optional<QString>>::failure(std::current_exception()));
    }
}

// Defined here because the header only forward-declares QueryWatch, and the unique_ptr needs the
// complete type to delete it.
LastPlayedInDirectory::~LastPlayedInDirectory() = default;

// ---- sort mode

SortModeState SortModeState::copyWith(const SortModeChanges& changes) const {
    SortModeState next = *this;
    // An empty change means "keep", so a selection can be replaced here but not removed;
    // clearSelection() builds a new state for that reason.
    if (changes.selectedIndex)
        next.selectedIndex = changes.selectedIndex;
    next.isMoving = changes.isMoving.value_or(isMoving);
    return next;
}

SortModeNotifier::SortModeNotifier(QObject* parent)
    : Notifier<SortModeState>(SortModeState{}, parent) {}

void SortModeNotifier::enterSortMode() {
    publish(SortModeState{true, SortTarget::mediaLibrary, std::nullopt, false});
}

void SortModeNotifier::exitSortMode() {
    publish(SortModeState{});
}

void SortModeNotifier::toggleSortMode() {
    // Leaves the mode only when it is on for the media library; in any other state it enters it
    // afresh, without a selection.
    if (!state().isActive || state().target != SortTarget::mediaLibrary)
        enterSortMode();
    else
        exitSortMode();
}

void SortModeNotifier::selectItem(int index) {
    if (!state().isActive)
        return;
    // Choosing an entry ends a move in progress, so the new entry does not move until
    // toggleMoving() is called.
    publish(state().copyWith({.selectedIndex = index, .isMoving = false}));
}

void SortModeNotifier::toggleMoving() {
    if (!state().isActive || !state().selectedIndex)
        return;
    publish(state().copyWith({.isMoving = !state().isMoving}));
}

void SortModeNotifier::moveSelectedTo(int index) {
    // Needs the full sequence of calls first: enterSortMode(), selectItem(), toggleMoving(). The
    // selection follows the entry, so after moving from 2 to 3 the next step starts from 3, and
    // isMoving stays on.
    if (!state().isActive || !state().isMoving || !state().selectedIndex)
        return;
    publish(state().copyWith({.selectedIndex = index}));
}

void SortModeNotifier::clearSelection() {
    if (!state().isActive)
        return;
    // Sort mode itself stays on with its target; only the selection and a move in progress are
    // dropped.
    publish(SortModeState{true, state().target, std::nullopt, false});
}

IsMediaLibrarySortMode::IsMediaLibrarySortMode(SortModeNotifier& sortMode, QObject* parent)
    : Notifier<bool>(false, parent) {
    auto follow = [this, &sortMode] {
        const SortModeState& mode = sortMode.state();
        publish(mode.isActive && mode.target == SortTarget::mediaLibrary);
    };
    // Run once by hand, since the signal reports only later changes and sort mode may already be
    // on when this object is made.
    follow();
    connect(&sortMode, &NotifierBase::changed, this, follow);
}

// ---- registry entries

const Provider<BrowserSettingsNotifier> browserSettingsProvider{
    "browserSettingsProvider", [](ProviderContainer& container) {
        return std::make_shared<BrowserSettingsNotifier>(container.read(sharedPreferencesProvider));
    }};

const AutoDisposeFamily<SinglePathBrowse, QString> singlePathBrowseProvider{
    "singlePathBrowseProvider", [](ProviderContainer& container, const QString& key) {
        return std::make_shared<SinglePathBrowse>(container, key);
    }};

// The refresh works on the member that views already hold, so they stay connected to the same
// object and see its loading state, then the new listing.
void invalidateSinglePathBrowse(ProviderContainer& container, const QString& key) {
    // A member nobody held is made for this call alone and goes with it.
    container.watch(singlePathBrowseProvider, key)->refresh();
}

const AutoDisposeFamily<LastPlayedInDirectory, QString> lastPlayedInDirectoryProvider{
    "lastPlayedInDirectoryProvider", [](ProviderContainer& container, const QString& key) {
        return std::make_shared<LastPlayedInDirectory>(container, key);
    }};

const Provider<SortModeNotifier> sortModeProvider{
    "sortModeProvider", [](ProviderContainer&) { return std::make_shared<SortModeNotifier>(); }};

const Provider<IsMediaLibrarySortMode> isMediaLibrarySortModeProvider{
    "isMediaLibrarySortModeProvider", [](ProviderContainer& container) {
        // Reads the shared sort mode notifier from the same container, so this flag follows the
        // one that callers of sortModeProvider change there.
        return std::make_shared<IsMediaLibrarySortMode>(container.read(sortModeProvider));
    }};

} // namespace kestro
