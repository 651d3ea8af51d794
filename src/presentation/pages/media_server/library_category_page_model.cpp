/*
 * Loads one library of a media server page by page and offers its items as cards, with sort, year
 * and rating filters. load() starts over: it fetches the adapter, learns the library's type in
 * prepare() and gets the first page through fetchItems(), while loadMore() appends later pages. A
 * generation number, raised by each load(), lets an answer that arrives late be dropped. Pages are
 * filtered by kind after they arrive, so the offset counts what the server sent and not what is
 * shown.
 */
#include "presentation/pages/media_server/library_category_page_model.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "domain/capabilities/streamable.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/media/card_data.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// The comparison is exact, including case. Any other type gives none, and the request then carries
// no kind restriction from here.
std::optional<MediaKind> kindRestrictionOf(const QString& itemType) {
    if (itemType == u"Movie")
        return MediaKind::movie;
    if (itemType == u"Series")
        return MediaKind::series;
    return std::nullopt;
}

QVariantMap chipMap(const FilterChipLabel& chip) {
    return {{QStringLiteral("text"), chip.text}, {QStringLiteral("active"), chip.active}};
}

// The value is the option's position, which the page hands back to chooseSort(), chooseYear() or
// chooseRating(). Rows must therefore keep the order of the option list.
QVariantMap menuRow(int index, const QString& label, bool selected) {
    return {{QStringLiteral("value"), index},
            {QStringLiteral("label"), label},
            {QStringLiteral("selected"), selected}};
}

template <typename Option>
QVariantList optionRows(const std::vector<Option>& options, const Option& current) {
    QVariantList rows;
    for (std::size_t i = 0; i < options.size(); ++i)
        rows << menuRow(int(i), filterOptionText(options[i].label), options[i] == current);
    return rows;
}

} // namespace

// "TVShows" keeps only series. A missing or unlisted type keeps everything, so a library of an
// unfamiliar type is not shown empty.
std::vector<MediaItem> filterByLibraryKind(std::vector<MediaItem> items,
                                           const std::optional<QString>& collectionType) {
    // Servers differ in the case of the type ("tvshows", "TVShows").
    const QString type = collectionType.value_or(QString()).toLower();
    std::function<bool(MediaKind)> keeps;
    if (type == u"movies")
        keeps = [](MediaKind kind) { return kind == MediaKind::movie; };
    else if (type == u"tvshows")
        keeps = [](MediaKind kind) { return kind == MediaKind::series; };
    else if (type == u"musicvideos" || type == u"homevideos")
        keeps = [](MediaKind kind) {
            return kind == MediaKind::movie || kind == MediaKind::episode ||
                   kind == MediaKind::liveChannel;
        };
    else
        return items;
    std::erase_if(items, [&](const MediaItem& item) { return !keeps(item.kind); });
    return items;
}

// For a width of 412, 380 is usable; 380 / 132 rounds down to 2 and is raised to 3 columns. Two
// gaps take 24, each cell is about 118.7 wide, and the ratio is 118.7 / (178 + 60), about 0.5: a
// 2:3 picture with 60 below it.
QVariantMap mediaGridLayout(qreal screenWidth) {
    constexpr double gap = 12.0;
    const double usable = screenWidth - 32.0;
    const int columns = std::clamp(int(std::floor(usable / 132.0)), 3, 8);
    // A width under 56 leaves less than the two gaps need; the cell then stops at 0 instead of
    // going negative, and the fixed 60 keeps the ratio's divisor above zero.
    const double cell = std::max(0.0, (usable - (columns - 1) * gap) / columns);
    return {{QStringLiteral("columns"), columns},
            {QStringLiteral("cellWidth"), cell},
            {QStringLiteral("ratio"), cell / (1.5 * cell + 60.0)},
            {QStringLiteral("spacing"), gap}};
}

LibraryCategoryPageModel::LibraryCategoryPageModel(QObject* parent) : QObject(parent) {}

LibraryCategoryPageModel::~LibraryCategoryPageModel() = default;

ProviderContainer& LibraryCategoryPageModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

// Made on first use and then kept, so sourceId_ has to be set before the first call; a later
// change of it does not reach the object.
MediaServerItemActions& LibraryCategoryPageModel::actions() {
    if (!actions_)
        actions_ = std::make_unique<MediaServerItemActions>(container(), sourceId_);
    return *actions_;
}

// When the grid turns out not to fill its viewport, no scroll will ever ask for more, so the next
// page is requested here. Repeated reports of the same value are ignored.
void LibraryCategoryPageModel::setCanScroll(bool canScroll) {
    if (canScroll_ == canScroll)
        return;
    canScroll_ = canScroll;
    emit changed();
    if (!canScroll_)
        loadMore();
}

QString LibraryCategoryPageModel::credentialStatus() const {
    return credentialFailure_ ? credentialStatusName(credentialFailure_->status()) : QString();
}

QVariantList LibraryCategoryPageModel::cards() const {
    QVariantList list;
    list.reserve(qsizetype(items_.size()));
    for (const MediaItem& item : items_)
        list << CardData::fromMediaItem(item).toVariantMap();
    return list;
}

QVariantMap LibraryCategoryPageModel::sortChip() const {
    return chipMap(sortChipLabel(filter_));
}

QVariantMap LibraryCategoryPageModel::yearChip() const {
    return chipMap(yearChipLabel(filter_));
}

QVariantMap LibraryCategoryPageModel::ratingChip() const {
    return chipMap(ratingChipLabel(filter_));
}

void LibraryCategoryPageModel::start() {
    loadData();
}

void LibraryCategoryPageModel::loadData() {
    spawn(load(), QStringLiteral("[LibraryCategoryPage] load"));
}

// Keeps the general text and, where the exception is one, the credential failure, whose status
// credentialStatus() reports.
void LibraryCategoryPageModel::setFailure(std::exception_ptr error) {
    errorText_ = failureText(error);
    credentialFailure_ = credentialFailureOf(error, sourceId_);
}

QCoro::Task<> LibraryCategoryPageModel::load() {
    // If load 2 starts while load 1 still waits, load 1 finds 1 != 2 after its wait and leaves
    // without touching the members. Each wait here needs that check after it.
    const quint64 generation = ++generation_;
    isLoading_ = true;
    // A page still on its way belongs to the load this one replaces.
    isLoadingMore_ = false;
    errorText_.reset();
    credentialFailure_.reset();
    items_.clear();
    serverOffset_ = 0;
    isUnsupported_ = false;
    emit changed();

    // The model can be destroyed during a wait. The pointer is then null, and it has to be tested
    // before any member, generation_ included.
    const QPointer<LibraryCategoryPageModel> self(this);
    const std::shared_ptr<SourceManager> manager = container().shared(sourceManagerProvider);
    std::shared_ptr<SourceAdapter> adapter;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> asking = manager->getAdapter(sourceId_);
        adapter = co_await std::move(asking);
    } catch (...) {
        // Held back instead of handled here, because reporting it writes members and the check
        // that the model still exists comes first.
        failure = std::current_exception();
    }
    if (!self || generation != generation_)
        co_return;
    if (failure) {
        setFailure(failure);
        isLoading_ = false;
        emit changed();
        co_return;
    }
    // A source that is no media server is a state of its own, shown as unsupported and not as a
    // failure.
    adapter_ = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter);
    actions().setPlaybackAdapter(std::dynamic_pointer_cast<Streamable>(adapter));
    if (!adapter_) {
        isUnsupported_ = true;
        isLoading_ = false;
        emit changed();
        co_return;
    }
    // Comes before the first page, because keptOf() filters by the collection type this finds out.
    QCoro::Task<> preparing = prepare(adapter_);
    co_await std::move(preparing);
    if (!self || generation != generation_)
        co_return;
    QCoro::Task<> fetching = fetchItems(0, generation);
    co_await std::move(fetching);
}

// A failure here does not stop the load. A library that is not in the list leaves collectionType_
// as it was.
QCoro::Task<> LibraryCategoryPageModel::prepare(std::shared_ptr<MediaServerAdapterBase> adapter) {
    const QPointer<LibraryCategoryPageModel> self(this);
    std::vector<MediaItem> libraries;
    try {
        QCoro::Task<std::vector<MediaItem>> listing = adapter->getLibraries();
        libraries = co_await std::move(listing);
    } catch (...) {
        // Without the list the kind filter keeps every item.
        co_return;
    }
    if (!self)
        co_return;
    const auto found = std::find_if(libraries.begin(), libraries.end(),
                                    [&](const MediaItem& library) { return library.id == libraryId_; });
    if (found != libraries.end())
        collectionType_ = found->collectionType;
}

// Start 0 replaces the items, any other start appends. The local copy of the adapter pointer keeps
// the adapter alive through the wait even if a new load() exchanges the member.
QCoro::Task<> LibraryCategoryPageModel::fetchItems(int serverStart, quint64 generation) {
    const QPointer<LibraryCategoryPageModel> self(this);
    const std::shared_ptr<MediaServerAdapterBase> adapter = adapter_;
    if (!adapter)
        co_return;
    LibraryPage page;
    std::exception_ptr failure;
    try {
        QCoro::Task<LibraryPage> fetching = fetchPage(adapter, serverStart);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page of a replaced load must not clear the loading flags either: they now belong to the
    // newer load.
    if (!self || generation != generation_)
        co_return;
    isLoading_ = false;
    isLoadingMore_ = false;
    if (failure) {
        setFailure(failure);
        emit changed();
        co_return;
    }
    // Counted before the kind filter. A page of 50 fetched at 100 of which 10 are kept moves the
    // offset to 150, while only 10 cards are added; counting the cards would request the same
    // items again.
    const int received = int(page.items.size());
    serverOffset_ = serverStart + received;
    std::vector<MediaItem> kept = keptOf(std::move(page.items));
    // Noted now, because the items are moved out of the vector just below.
    const bool nothingKept = kept.empty();
    if (serverStart == 0)
        items_ = std::move(kept);
    else
        items_.insert(items_.end(), std::make_move_iterator(kept.begin()),
                      std::make_move_iterator(kept.end()));
    // Set before the signal and before loadMore(), which reads it. If a handler of changed() has
    // already asked for the next page, isLoadingMore_ makes the call at the end do nothing.
    hasMore_ = page.hasMore;
    emit changed();
    // A page the kind filter emptied adds nothing to scroll through, and a grid shorter than
    // its viewport never scrolls: either way the next page comes without a scroll. A server
    // page without items ends this.
    if (received > 0 && (nothingKept || !canScroll_))
        loadMore();
}

// The request is put together from the members before the only wait, and none is touched after it,
// so no check for a destroyed model is needed here.
QCoro::Task<LibraryPage>
LibraryCategoryPageModel::fetchPage(std::shared_ptr<MediaServerAdapterBase> adapter, int serverStart) {
    LibraryFilter filter = filter_.toCapabilityFilter();
    if (const auto kind = kindRestrictionOf(itemType_))
        filter.kinds = std::vector<MediaKind>{*kind};
    std::optional<LibraryFilter> serverFilter = filter;
    QCoro::Task<LibraryPage> fetching = adapter->getLibraryItems(
        std::move(serverFilter), libraryId_, pageSize, filter_.sort, serverStart);
    LibraryPage page = co_await std::move(fetching);
    co_return page;
}

std::vector<MediaItem> LibraryCategoryPageModel::keptOf(std::vector<MediaItem> items) const {
    return filterByLibraryKind(std::move(items), collectionType_);
}

// The flag is set before the fetch is spawned, so a burst of scroll events requests a page once.
// The current generation goes along, and a load() started meanwhile causes the page to be dropped.
void LibraryCategoryPageModel::loadMore() {
    if (isLoading_ || isLoadingMore_ || !hasMore_ || !adapter_)
        return;
    isLoadingMore_ = true;
    emit changed();
    spawn(fetchItems(nextStart(), generation_), QStringLiteral("[LibraryCategoryPage] page"));
}

void LibraryCategoryPageModel::showNotice(const QString& text) {
    container().read(routerProvider).snackBars().show({.text = text});
}

// Any change starts over from the first page: load() clears the items and raises the generation,
// so results of the old filter cannot mix with the new ones.
void LibraryCategoryPageModel::onFilterChanged(const LibraryFilterState& filter) {
    filter_ = filter;
    emit changed();
    loadData();
}

// The index is the value of a row from menuRows(); one outside the options changes nothing and
// starts no load. The year and rating choices work the same way.
void LibraryCategoryPageModel::chooseSort(int index) {
    const auto& options = librarySortOptions();
    if (index >= 0 && index < int(options.size()))
        onFilterChanged(filter_.copyWith({.sort = options[std::size_t(index)]}));
}

void LibraryCategoryPageModel::chooseYear(int index) {
    const auto& options = yearOptions();
    if (index >= 0 && index < int(options.size()))
        onFilterChanged(filter_.copyWith({.year = options[std::size_t(index)]}));
}

void LibraryCategoryPageModel::chooseRating(int index) {
    const auto& options = ratingOptions();
    if (index >= 0 && index < int(options.size()))
        onFilterChanged(filter_.copyWith({.rating = options[std::size_t(index)]}));
}

// Loads again even when the filters already have their defaults, since nothing is compared.
void LibraryCategoryPageModel::resetFilters() {
    onFilterChanged(LibraryFilterState{});
}

// Any name other than "year" and "rating" gives the sort rows.
QVariantList LibraryCategoryPageModel::menuRows(const QString& menu) const {
    if (menu == u"year")
        return optionRows(yearOptions(), filter_.year);
    if (menu == u"rating")
        return optionRows(ratingOptions(), filter_.rating);
    QVariantList rows;
    const LibrarySortLabels labels;
    const auto& sorts = librarySortOptions();
    for (std::size_t i = 0; i < sorts.size(); ++i)
        rows << menuRow(int(i), labels.labelFor(sorts[i]), sorts[i] == filter_.sort);
    return rows;
}

// The callback handed over starts a full reload, after which indices may mean other items.
void LibraryCategoryPageModel::tapItem(int index) {
    if (index < 0 || index >= int(items_.size()))
        return;
    actions().handleItemTap(this, items_[std::size_t(index)], [this] { loadData(); });
}

// Being const, this cannot create the actions object. That costs nothing: load() creates it before
// the first item is fetched, so a valid index implies that it exists.
QVariantList LibraryCategoryPageModel::quickActions(int index) const {
    if (index < 0 || index >= int(items_.size()) || !actions_)
        return {};
    return actions_->quickActionRows(items_[std::size_t(index)]);
}

void LibraryCategoryPageModel::runQuickAction(int index, const QString& action) {
    if (index < 0 || index >= int(items_.size()))
        return;
    actions().runQuickAction(this, items_[std::size_t(index)], action, [this] { loadData(); });
}

} // namespace kestro
