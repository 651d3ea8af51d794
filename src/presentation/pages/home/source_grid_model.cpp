/*
 * Turns the home library's entries into grid rows by editing the current rows to match each new
 * list, and carries out the opening, menu, focus and sort actions of those rows. classBegin
 * connects the notifiers and has to run first; itemsChanged then passes each settled list to
 * applyItems, which changes rows_ in place and renews the playlist status watches. What a card
 * shows is kept in its row's look, except the freshness caption, which is read from statuses_ when
 * asked for. Row numbers shift as rows come and go, so delayed work and signal handlers carry
 * entry ids and find the row again through rowOf. A reorder is written to the store and comes back
 * as a new list.
 */
#include "presentation/pages/home/source_grid_model.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "core/constants/source_brand_config.h"
#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "data/models/m3u8_config.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/pages/home/home_entry_menus.h"
#include "presentation/pages/home/home_live_open.h"
#include "presentation/pages/home/home_sort_row_item.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/theme/layout_tokens.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kFirstSourceCard = QStringLiteral("home.first_source_card");
constexpr const char* kSourceGridModelTag = "SourceGrid";

// A missing key and a value that is not a JSON string both give an empty string. The type check
// has to come before get<std::string>(), which throws on any other type.
QString configText(const MediaSource& source, const char* key) {
    const auto found = source.config.find(key);
    if (found == source.config.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Gives the address as configured, with its scheme and any credentials still in it. Captions must
// go through sourceCardAddress, which removes both.
QString displayAddress(const MediaSource& source) {
    switch (source.type) {
    case SourceType::smb:
        return configText(source, "host");
    case SourceType::emby:
    case SourceType::jellyfin:
        for (const char* key : {"host", "url", "serverUrl"}) {
            if (QString text = configText(source, key); !text.isEmpty())
                return text;
        }
        return {};
    case SourceType::webdav:
        return configText(source, "serverUrl");
    case SourceType::m3u8:
        return configText(source, "playlistUrl");
    case SourceType::local:
        return configText(source, "rootPath");
    }
    return {};
}

// A count of zero or less gives an empty caption rather than "0 items".
QString itemsCaption(qint64 count) {
    return count > 0 ? trId("playlist.items", {QString::number(count)}) : QString();
}

// std::visit needs an overload for each kind of entry, so a kind added to MediaLibraryItem does
// not compile until its look is written here. The container is only used for the live downloads
// count.
SourceGridModel::CardLook lookOf(const MediaLibraryItem& item, ProviderContainer& container) {
    struct Visitor {
        ProviderContainer& container;
        SourceGridModel::CardLook operator()(const media_library::SourceCard& card) const {
            const SourceBrandConfig& brand = SourceBrandConfig::of(toWire(card.source.type));
            // These values fill CardLook by position and must follow its declaration order.
            // Several neighbours are strings, so two swapped values would still compile.
            return {QStringLiteral("source"),
                    brand.key,
                    card.source.name,
                    sourceCardAddress(card.source),
                    credentialBadgeText(card.source).value_or(QString()),
                    brand.icon,
                    brand.logoAsset.value_or(QString()),
                    QColor::fromRgb(brand.gradientStart),
                    QColor::fromRgb(brand.gradientEnd),
                    true};
        }
        SourceGridModel::CardLook operator()(const media_library::PlaylistCard& card) const {
            // The id decides this, not the name, so a renamed playlist keeps its icon and colours.
            const bool liked = card.playlist.id == u"liked";
            // The playlist card's count reads the same in both languages.
            const QString subtitle = card.playlist.itemCount > 0
                                         ? QString::number(card.playlist.itemCount) +
                                               QStringLiteral(" items")
                                         : QString();
            return {QStringLiteral("playlist"),
                    liked ? QStringLiteral("liked") : QStringLiteral("playlist"),
                    card.playlist.name,
                    subtitle,
                    {},
                    liked ? QStringLiteral("favorite") : QStringLiteral("queue_music"),
                    {},
                    liked ? QColor(0xE74C5E) : QColor(0xF5A623),
                    liked ? QColor(0xB33344) : QColor(0xC27D12),
                    true};
        }
        // sortable keeps its default of false here, in line with sortRowCount and applyReorder,
        // which also leave the shortcuts out.
        SourceGridModel::CardLook operator()(const media_library::QuickAccessCard& card) const {
            SourceGridModel::CardLook look;
            look.kind = QStringLiteral("quickAccess");
            look.typeKey = toWire(card.type);
            switch (card.type) {
            case QuickAccessType::favorites:
                look.title = trId("favorites.title");
                look.icon = QStringLiteral("favorite");
                look.start = QColor(0xE74C5E);
                look.end = QColor(0xB33344);
                break;
            case QuickAccessType::history:
                look.title = trId("history.title");
                look.icon = QStringLiteral("history");
                look.start = QColor(0x5D9CAE);
                look.end = QColor(0x3D6B7A);
                break;
            case QuickAccessType::tags:
                look.title = trId("tag.title");
                look.icon = QStringLiteral("label");
                look.start = QColor(0xF7C325);
                look.end = QColor(0xC99A0E);
                break;
            case QuickAccessType::downloads:
                look.title = trId("download.title");
                look.icon = QStringLiteral("download");
                look.start = QColor(0x06B6D4);
                look.end = QColor(0x0E7490);
                break;
            }
            // The card carries the count it was built with. For downloads the provider's own count
            // replaces it, but only when that provider already exists.
            qint64 count = card.count;
            if (card.type == QuickAccessType::downloads &&
                container.exists(totalDownloadCountProvider))
                count = container.read(totalDownloadCountProvider).state();
            look.subtitle = itemsCaption(count);
            return look;
        }
    };
    return std::visit(Visitor{container}, item);
}

} // namespace

QString sourceCardAddress(const MediaSource& source) {
    const QString address = displayAddress(source);
    if (address.isEmpty())
        return {};
    // Credentials go before the scheme is cut, so "user:pass@" or "?password=" never shows.
    static const QRegularExpression scheme(QStringLiteral("^[^:]+://"));
    QString shown = redactUrlForDiagnostics(address);
    // A bare host such as "nas" has no "://", so the pattern leaves it as it is.
    shown.replace(scheme, QString());
    return shown;
}

int homeGridColumns(qreal availableWidth, qreal windowWidth, qreal windowHeight) {
    // The TV test looks at the whole window and comes first, so on a TV layout the width left for
    // the grid does not matter.
    if (UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight)))
        return 5;
    // The grid's own width decides whether there are more than two columns, while the window's
    // shape decides how many. Outside the TV layout, 700 available in an 800 by 1200 window gives
    // 3, and a square window also counts as portrait.
    if (availableWidth >= 600)
        return windowWidth > windowHeight ? 4 : 3;
    return 2;
}

SourceGridModel::SourceGridModel(QObject* parent) : QAbstractListModel(parent) {}

// QML calls this before it sets any property, so focusManager_ is in place by the time a binding
// reaches setFirstCard. The sort mode is read before its signal is connected, which gives the
// handler a value to compare with.
void SourceGridModel::classBegin() {
    ProviderContainer* container = &registryOf(this);
    focusManager_ = &container->read(tvFocusManagerProvider);
    MediaLibraryItems& items = container->read(mediaLibraryItemsProvider);
    connect(&items, &NotifierBase::changed, this, &SourceGridModel::itemsChanged);
    IsMediaLibrarySortMode& sorting = container->read(isMediaLibrarySortModeProvider);
    sortMode_ = sorting.state();
    connect(&sorting, &NotifierBase::changed, this, [this, &sorting] {
        // A notification that leaves the mode as it was must not take the remembered focus or
        // publish the card again.
        if (sorting.state() == sortMode_)
            return;
        sortMode_ = sorting.state();
        // Taking the id also empties the field, so the next time in sort mode does not start with
        // an old target.
        if (!sortMode_) {
            // The card of the row focused last in sort mode takes the focus back.
            const QString refocus = std::exchange(lastSortFocusId_, QString());
            if (!refocus.isEmpty())
                requestFocusOn(refocus);
        }
        // sortMode_ already holds the new value here, so listeners that read it back and
        // publishFirstCard both act on the new mode.
        emit sortModeChanged();
        publishFirstCard();
    });
    connect(&container->read(sortModeProvider), &NotifierBase::changed, this,
            &SourceGridModel::sortStateChanged);
    if (container->exists(totalDownloadCountProvider)) {
        // The shortcut's wire name is used as its entry id. If no such row is shown, rowChanged
        // does nothing.
        connect(&container->read(totalDownloadCountProvider), &NotifierBase::changed, this,
                [this] { rowChanged(toWire(QuickAccessType::downloads)); });
    }
    // The connections only report later changes; this call takes up the state that is already
    // there.
    itemsChanged();
}

// published_ is set only after this model has registered a card, so a model that never did leaves
// the name alone. focusManager_ is still null if classBegin never ran.
SourceGridModel::~SourceGridModel() {
    if (focusManager_ && published_)
        focusManager_->unregisterNamedFocusNode(kFirstSourceCard);
}

int SourceGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// Answers from the look stored with the row. The subtitle is the exception: subtitleOf may replace
// it at the moment of reading, because a playlist's status changes without its entry changing.
QVariant SourceGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[size_t(index.row())];
    const CardLook& look = row.look;
    switch (role) {
    case EntryIdRole:
        return row.id;
    case KindRole:
        return look.kind;
    case TypeKeyRole:
        return look.typeKey;
    case TitleRole:
        return look.title;
    case SubtitleRole:
        return subtitleOf(row, look.subtitle);
    case BadgeRole:
        return look.badge;
    case IconRole:
        return look.icon;
    case LogoRole:
        return look.logo;
    case GradientStartRole:
        return look.start;
    case GradientEndRole:
        return look.end;
    case SortableRole:
        return look.sortable;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceGridModel::roleNames() const {
    return {{EntryIdRole, "entryId"},         {KindRole, "kind"},
            {TypeKeyRole, "typeKey"},         {TitleRole, "title"},
            {SubtitleRole, "subtitle"},       {BadgeRole, "badge"},
            {IconRole, "icon"},
            {LogoRole, "logo"},               {GradientStartRole, "gradientStart"},
            {GradientEndRole, "gradientEnd"}, {SortableRole, "sortable"}};
}

// The value is tested first, so a state that still has a list counts as loaded even while it is
// being fetched again. The error and loading branches are reached only when there is no list to
// show.
void SourceGridModel::itemsChanged() {
    ProviderContainer* container = &registryOf(this);
    const auto& state = container->read(mediaLibraryItemsProvider).state();
    const bool wasLoading = loading_;
    const QString wasError = errorText_;
    if (const auto* items = state.valueOrNull()) {
        // A reload keeps the last list on screen until the new one arrives.
        loading_ = false;
        errorText_.clear();
        // During a reload the value is the previous list. Rows are edited only once the state has
        // settled.
        if (!state.isLoading())
            applyItems(*items);
    } else if (state.hasError()) {
        loading_ = false;
        errorText_ = QStringLiteral("Error: ") + describeException(state.error());
    } else {
        loading_ = true;
    }
    // loading and errorText share one signal, sent only when one of them changed. Both also decide
    // whether the first card may be published, so that is worked out again here.
    if (wasLoading != loading_ || wasError != errorText_) {
        emit statusChanged();
        publishFirstCard();
    }
}

// Returns the first row with this id, or -1. Callers run it again after any delay instead of
// keeping a row number.
int SourceGridModel::rowOf(const QString& id) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == id; });
    return found == rows_.end() ? -1 : int(found - rows_.begin());
}

// Brings rows_ into the order and content of `items` while telling the view about each step. After
// pass i of the second loop, rows 0 to i match the first i + 1 items. With rows A B C and items C
// A D, B is removed, C moves from 1 to 0, A is found in place and D is inserted at 2. Ids are
// expected to be unique, since rowOf finds only the first match.
void SourceGridModel::applyItems(const std::vector<MediaLibraryItem>& items) {
    std::vector<QString> ids;
    ids.reserve(items.size());
    for (const MediaLibraryItem& item : items)
        ids.push_back(mediaLibraryItemId(item));
    const int before = count();

    // Removals first, from the back; the focused entry's place is noted.
    std::optional<int> focusedGoneAt;
    // Going from the back keeps the indexes still to be visited valid after each erase.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (std::find(ids.begin(), ids.end(), rows_[size_t(i)].id) != ids.end())
            continue;
        if (!focusedId_.isEmpty() && rows_[size_t(i)].id == focusedId_)
            focusedGoneAt = i;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Then each place in turn: the row already there, one moved up from further down, or a
    // new one.
    for (int i = 0; i < int(items.size()); ++i) {
        const QString& id = ids[size_t(i)];
        const int at = rowOf(id);
        if (at == i) {
            // An unchanged entry sends no dataChanged, so its card does not read its roles again.
            if (!(rows_[size_t(i)].item == items[size_t(i)])) {
                setItem(rows_[size_t(i)], items[size_t(i)]);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        if (at > i) {
            // Places before i are already settled, so an entry found elsewhere lies further down
            // and moves up. For an upward move Qt takes the destination as the final row, so i
            // needs no adjustment.
            beginMoveRows({}, at, at, {}, i);
            Row moved = std::move(rows_[size_t(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, std::move(moved));
            endMoveRows();
            // The entry may have changed as well as moved. This is announced after endMoveRows,
            // when index(i) already means its new place.
            if (!(rows_[size_t(i)].item == items[size_t(i)])) {
                setItem(rows_[size_t(i)], items[size_t(i)]);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        // The row is completed before beginInsertRows, so the view finds its look ready when
        // endInsertRows makes it read the roles.
        Row added{id, {}, {}};
        setItem(added, items[size_t(i)]);
        beginInsertRows({}, i, i);
        rows_.insert(rows_.begin() + i, std::move(added));
        endInsertRows();
    }
    if (count() != before)
        emit countChanged();
    // This walks rows_, so it has to wait until all removals, moves and insertions are done.
    watchPlaylistStatuses();
    // The noted place can lie past the end by now. With rows A B C and C focused, removing C notes
    // 2, which is clamped to 1, and B gets the focus.
    if (focusedGoneAt && !rows_.empty()) {
        focusedId_.clear();
        requestFocusOn(rows_[size_t(std::clamp(*focusedGoneAt, 0, count() - 1))].id);
    }
}

// Builds the new set of watches beside the old one. A watch whose arguments are the same is moved
// across with its stream and connection, so an unrelated change to the list does not start it
// again. What stays behind in statuses_ belongs to a removed entry or to outdated arguments.
void SourceGridModel::watchPlaylistStatuses() {
    ProviderContainer* container = &registryOf(this);
    std::map<QString, StatusWatch> kept;
    for (const Row& row : rows_) {
        const auto* card = std::get_if<media_library::SourceCard>(&row.item);
        // Direct streams get no watch, so subtitleOf finds nothing for them and their card keeps
        // its address.
        if (!card || card->source.type != SourceType::m3u8 ||
            M3u8Config::fromJson(card->source.config).isDirectStream)
            continue;
        // The update time is part of the key, so an edited source gets a new watch although its id
        // is the same.
        const PlaylistStatusArgs args{card->source.id, card->source.updatedAt};
        if (auto found = statuses_.find(row.id); found != statuses_.end() && found->second.args == args) {
            kept.emplace(row.id, std::move(found->second));
            statuses_.erase(found);
            continue;
        }
        StatusWatch watch{args, container->watch(playlistStatusProvider, args), {}};
        // The handler holds the entry id, because the row number may have changed by the time the
        // status arrives.
        watch.connection = connect(watch.stream.get(), &NotifierBase::changed, this,
                                   [this, id = row.id] { rowChanged(id); });
        kept.emplace(row.id, std::move(watch));
    }
    // The streams are shared, so one may live on after this map lets go of it. Disconnecting makes
    // sure it no longer reaches this model.
    for (auto& [id, dropped] : statuses_)
        disconnect(dropped.connection);
    statuses_ = std::move(kept);
}

// Keeps the entry and its look in step. It sends no signal; the caller announces the change or the
// new row.
void SourceGridModel::setItem(Row& row, const MediaLibraryItem& item) {
    row.item = item;
    row.look = lookOf(item, registryOf(this));
}

void SourceGridModel::rowChanged(const QString& id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    // The downloads count is read into the look.
    rows_[size_t(row)].look = lookOf(rows_[size_t(row)].item, registryOf(this));
    // No roles are named, so the view reads all of them again. That is how a new playlist status
    // reaches the subtitle, which is not part of the look.
    emit dataChanged(index(row), index(row));
}

QString SourceGridModel::subtitleOf(const Row& row, const QString& fallback) const {
    // A fetched IPTV playlist says when it was updated instead of its address.
    const auto found = statuses_.find(row.id);
    if (found == statuses_.end())
        return fallback;
    // There is no status until the stream delivers one, and no fetch time until the playlist has
    // been fetched. In both cases the fallback stays.
    const PlaylistStatus* status = found->second.stream->state().valueOrNull();
    if (!status || !status->fetchedAt)
        return fallback;
    // The relative time is worked out on each read, so the caption on screen moves on only when
    // the role is read again.
    return trId("m3u8.refresh.updated",
                {Formatters::formatRelativeTime(*status->fetchedAt,
                                                LocaleSettings::instance().currentLocale())});
}

// The model is the timer's context object, so the call is dropped if the model is destroyed first.
void SourceGridModel::requestFocusOn(const QString& id) {
    // After the frame that lays the cards out; by then the entry may have gone.
    QTimer::singleShot(0, this, [this, id] {
        const int row = rowOf(id);
        if (row >= 0)
            emit focusRequested(row);
    });
}

void SourceGridModel::setFirstCard(QQuickItem* card) {
    if (firstCard_ == card)
        return;
    firstCard_ = card;
    emit firstCardChanged();
    publishFirstCard();
}

// Registers the first card, or withdraws it, on the next pass of the event loop. Each call takes a
// new generation and only the latest acts: if calls 4 and 5 are both waiting, the timer of 4 sees
// 5 and returns. A quick run of changes thus ends in one registration that matches the last state.
void SourceGridModel::publishFirstCard() {
    QQuickItem* wanted = (!loading_ && errorText_.isEmpty() && !sortMode_) ? firstCard_.data()
                                                                           : nullptr;
    const std::uint64_t generation = ++publishGeneration_;
    // The card is held through a QPointer because it may be destroyed before the timer fires. It
    // then reads as null and the name is withdrawn instead.
    QTimer::singleShot(0, this, [this, wanted = QPointer<QQuickItem>(wanted), generation] {
        if (generation != publishGeneration_ || !focusManager_)
            return;
        if (wanted) {
            focusManager_->registerNamedFocusNode(kFirstSourceCard, wanted);
        } else {
            focusManager_->unregisterNamedFocusNode(kFirstSourceCard);
        }
        published_ = wanted;
    });
}

// Keeps track of the focused entry for applyItems, and in sort mode also of the row to return to
// when sorting ends.
void SourceGridModel::noteFocus(const QString& entryId, bool focused) {
    if (focused) {
        focusedId_ = entryId;
        if (sortMode_)
            lastSortFocusId_ = entryId;
        return;
    }
    // A loss is taken only from the entry on record. If B reports its gain before A reports its
    // loss, A's late report must not erase B.
    if (focusedId_ == entryId)
        focusedId_.clear();
    if (sortMode_ && lastSortFocusId_ == entryId)
        lastSortFocusId_.clear();
}

void SourceGridModel::open(int row) {
    if (row < 0 || row >= count())
        return;
    ProviderContainer* container = &registryOf(this);
    AppRouter& router = container->read(routerProvider);
    const MediaLibraryItem& item = rows_[size_t(row)].item;
    if (const auto* source = std::get_if<media_library::SourceCard>(&item)) {
        switch (source->source.type) {
        case SourceType::emby:
        case SourceType::jellyfin:
            router.push(QStringLiteral("/source/") + source->source.id);
            return;
        case SourceType::m3u8:
            // Opening runs on as a task of its own, so this call returns before the channel list
            // is there.
            spawn(openIptvSource(*container, source->source), QStringLiteral("IPTV open"));
            return;
        case SourceType::smb:
        case SourceType::webdav:
        case SourceType::local:
            router.goToBrowser(source->source.id, std::nullopt);
            return;
        }
        // Without this return, a source of a type not listed above would reach the std::get below,
        // which throws for anything but a shortcut.
        return;
    }
    if (const auto* playlist = std::get_if<media_library::PlaylistCard>(&item)) {
        router.push(QStringLiteral("/playlists/") + playlist->playlist.id);
        return;
    }
    // Sources and playlists have returned by now, so the entry has to be a shortcut. Its wire name
    // doubles as its route.
    const auto& quick = std::get<media_library::QuickAccessCard>(item);
    router.push(QStringLiteral("/") + toWire(quick.type));
}

void SourceGridModel::openMenu(int row) {
    if (row < 0 || row >= count())
        return;
    ProviderContainer* container = &registryOf(this);
    const MediaLibraryItem& item = rows_[size_t(row)].item;
    if (const auto* source = std::get_if<media_library::SourceCard>(&item)) {
        spawn(home_menus::showSourceMenu(*container, source->source),
              QStringLiteral("home source menu"));
    } else if (const auto* playlist = std::get_if<media_library::PlaylistCard>(&item)) {
        spawn(home_menus::showPlaylistMenu(*container, playlist->playlist),
              QStringLiteral("home playlist menu"));
    } else {
        open(row);
    }
}

// Publishing waits for a timer, so this can still answer false just after the grid appears.
bool SourceGridModel::focusFirstCard() {
    return focusManager_ && published_ && focusManager_->requestFocusByName(kFirstSourceCard);
}

void SourceGridModel::toggleSortMode() {
    registryOf(this).read(sortModeProvider).toggleSortMode();
}

// Counts the entries that can be sorted. Since these lead the list, sort row n is also rows_[n].
int SourceGridModel::sortRowCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& row) {
        return !std::holds_alternative<media_library::QuickAccessCard>(row.item);
    }));
}

int SourceGridModel::selectedIndex() const {
    return registryOf(this).read(sortModeProvider).state().selectedIndex.value_or(-1);
}

bool SourceGridModel::isMoving() const {
    return registryOf(this).read(sortModeProvider).state().isMoving;
}

// The row is selected first, so that moving begins with a chosen row.
void SourceGridModel::startMovingRow(int row) {
    SortModeNotifier& sort = registryOf(this).read(sortModeProvider);
    sort.selectItem(row);
    sort.toggleMoving();
}

void SourceGridModel::clearSortSelection() {
    registryOf(this).read(sortModeProvider).clearSelection();
}

void SourceGridModel::moveSelectionTo(int row) {
    registryOf(this).read(sortModeProvider).moveSelectedTo(row);
}

// `from` and `to` index the entries collected here, which leave the shortcuts out. rows_ itself is
// not touched: the new order shows once the store has been read again.
QCoro::Task<> SourceGridModel::applyReorder(int from, int to) {
    ProviderContainer* container = &registryOf(this);
    // The sources and playlists lead the entries; the shortcuts never move.
    std::vector<MediaLibraryReorderEntry> entries;
    for (const Row& row : rows_) {
        if (std::holds_alternative<media_library::QuickAccessCard>(row.item))
            continue;
        // The flag tells a source from a playlist, since the two share one order.
        entries.push_back({row.id, std::holds_alternative<media_library::SourceCard>(row.item)});
    }
    // All three are fetched before the wait. After it nothing uses the model any more, so the
    // write and the refresh can finish even if the page has closed meanwhile.
    SourceManager& manager = container->read(sourceManagerProvider);
    SourcesStream& sources = container->read(sourcesProvider);
    PlaylistManager& playlists = container->read(playlistManagerProvider);
    try {
        QCoro::Task<> writing = manager.reorderMediaLibrary(std::move(entries), from, to);
        co_await std::move(writing);
    } catch (...) {
        fileLog().warning(kSourceGridModelTag,
                          QStringLiteral("Reorder failed: ") +
                              describeException(std::current_exception()));
        // Nothing has moved on screen yet, so the rows simply stay in their old order.
        co_return;
    }
    sources.resubscribe();
    spawn(playlists.refresh(), QStringLiteral("home playlists refresh"));
}

void SourceGridModel::dropRow(int oldIndex, int dropIndex) {
    // The gap under the pointer is not yet a row index; sortDropTarget converts it into the target
    // that applyReorder takes.
    spawn(applyReorder(oldIndex, sortDropTarget(oldIndex, dropIndex)),
          QStringLiteral("home sort drop"));
}

bool SourceGridModel::leaveSortMode() {
    if (!sortMode_)
        return false;
    // sortMode_ is not changed here. The notifier's signal does that in classBegin's handler,
    // which also gives the focus back.
    registryOf(this).read(sortModeProvider).exitSortMode();
    return true;
}

} // namespace kestro
