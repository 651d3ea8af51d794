/*
 * Backs the page that lists the user's playlists as tiles and lets them open, create, rename or
 * delete one. The tiles are built from the playlist manager's state at each read, and an index
 * coming from QML is looked up in the same filtered and sorted list through listedAt(). Dialogs
 * are modal routes whose completion a coroutine awaits before it calls the manager and, where
 * there is something to say, shows a snack bar. No write touches the tiles directly: QML reads
 * them again when the manager's change signal, connected in classBegin(), is passed on.
 */
#include "presentation/pages/playlist/playlist_page_model.h"

#include <QPointer>
#include <algorithm>
#include <array>
#include <iterator>

#include "core/localization/texts.h"
#include "domain/playlist/playlist_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/theme/layout_tokens.h"
#include "presentation/widgets/playlist/add_to_playlist_menu.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kPlaylistPageModelTag = QStringLiteral("[PlaylistPage]");

// The tile colours after the liked list's red, in the order the name hash picks them.
constexpr std::array<QRgb, 6> kPlaylistTileColors = {
    0xFF3B82F6, 0xFF60A5FA, 0xFF2196F3, 0xFF009688, 0xFFFF9800, 0xFFE91E63,
};
constexpr QRgb kLikedTileColor = 0xFFF44336;

// FNV-1a over the UTF-16 units: qHash is seeded per process, and a tile keeps its colour.
quint32 stableNameHash(const QString& name) {
    quint32 hash = 2166136261u;
    for (const QChar unit : name) {
        hash ^= unit.unicode();
        // The product is meant to wrap at 32 bits, which unsigned arithmetic guarantees.
        hash *= 16777619u;
    }
    return hash;
}

void showPlaylistPageSnack(ProviderContainer& ref, const QString& text, bool error = false) {
    ref.read(routerProvider).snackBars().show({.text = text, .floating = true, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

} // namespace

QColor playlistTileColor(const PlaylistModel& playlist) {
    if (playlist.isLiked())
        return QColor::fromRgba(kLikedTileColor);
    // The 6 must stay equal to the size of the colour array. A playlist named "A" hashes to
    // 3289118412, which 6 divides evenly, so it takes the first colour. Only the name counts, so a
    // rename can change the colour.
    return QColor::fromRgba(kPlaylistTileColors[stableNameHash(playlist.name) % 6]);
}

int playlistGridColumns(QSizeF window) {
    // The TV test comes first, so its 5 columns win whatever the width rule would say.
    if (UIConstants::isTVLayout(window))
        return 5;
    return window.width() >= 600 ? 3 : 2;
}

// The order here defines what a tile index means, so playlists() and listedAt() must both go
// through this function. The sort is stable: playlists with equal times keep the manager's order
// and do not swap places between two reads.
std::vector<PlaylistModel> listedPlaylists(const std::vector<PlaylistModel>& all) {
    std::vector<PlaylistModel> listed;
    std::copy_if(all.begin(), all.end(), std::back_inserter(listed),
                 [](const PlaylistModel& playlist) { return !playlist.isDefault; });
    std::stable_sort(listed.begin(), listed.end(),
                     [](const PlaylistModel& a, const PlaylistModel& b) {
                         return a.updatedAt.microsSinceEpoch > b.updatedAt.microsSinceEpoch;
                     });
    return listed;
}

// A blank name gives the same result as no name, so callers treat it like a cancelled dialog.
std::optional<QString> playlistNameOf(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// The keys must match those playlistFromMap() reads. The time travels as a plain count of
// microseconds, which a QVariant can hold without a registered type.
QVariantMap playlistToMap(const PlaylistModel& playlist) {
    return {{QStringLiteral("id"), playlist.id},
            {QStringLiteral("name"), playlist.name},
            {QStringLiteral("isDefault"), playlist.isDefault},
            {QStringLiteral("itemCount"), playlist.itemCount},
            {QStringLiteral("sortOrder"), playlist.sortOrder},
            {QStringLiteral("updatedAt"), qint64(playlist.updatedAt.microsSinceEpoch)}};
}

// Only "id" is required: without it there is no playlist, which is how the detail page notices
// that it was opened by id alone. Other missing keys read as an empty name, false or zero.
std::optional<PlaylistModel> playlistFromMap(const QVariantMap& map) {
    if (!map.contains(QStringLiteral("id")))
        return std::nullopt;
    PlaylistModel playlist;
    playlist.id = map.value(QStringLiteral("id")).toString();
    playlist.name = map.value(QStringLiteral("name")).toString();
    playlist.isDefault = map.value(QStringLiteral("isDefault")).toBool();
    playlist.itemCount = map.value(QStringLiteral("itemCount")).toLongLong();
    playlist.sortOrder = map.value(QStringLiteral("sortOrder")).toLongLong();
    playlist.updatedAt =
        Timestamp::fromMicros(map.value(QStringLiteral("updatedAt")).toLongLong());
    return playlist;
}

PlaylistPageModel::PlaylistPageModel(QObject* parent) : QObject(parent) {}

void PlaylistPageModel::classBegin() {
    // One signal serves both properties, so a change in the manager makes QML read loading and the
    // tiles again.
    connect(&manager(), &NotifierBase::changed, this, &PlaylistPageModel::changed);
}

PlaylistPageModel::~PlaylistPageModel() = default;

ProviderContainer& PlaylistPageModel::container() const {
    return registryOf(this);
}

PlaylistManager& PlaylistPageModel::manager() const {
    return container().read(playlistManagerProvider);
}

bool PlaylistPageModel::loading() const {
    return manager().state().isLoading;
}

QVariantList PlaylistPageModel::playlists() const {
    QVariantList tiles;
    for (const PlaylistModel& playlist : listedPlaylists(manager().state().playlists)) {
        tiles << QVariantMap{
            {QStringLiteral("id"), playlist.id},
            {QStringLiteral("name"), playlist.name},
            {QStringLiteral("countText"),
             trId("playlist.items", {QString::number(playlist.itemCount)})},
            {QStringLiteral("color"), playlistTileColor(playlist)},
            {QStringLiteral("liked"), playlist.isLiked()}};
    }
    return tiles;
}

// The list may have changed since the tile was drawn, so an index past its end gives nothing
// instead of reading out of range. The result is a copy, which stays valid when the manager's list
// changes.
std::optional<PlaylistModel> PlaylistPageModel::listedAt(int index) const {
    const std::vector<PlaylistModel> listed = listedPlaylists(manager().state().playlists);
    if (index < 0 || index >= int(listed.size()))
        return std::nullopt;
    return listed[std::size_t(index)];
}

int PlaylistPageModel::columnsFor(qreal windowWidth, qreal windowHeight) const {
    return playlistGridColumns(QSizeF(windowWidth, windowHeight));
}

void PlaylistPageModel::openPlaylist(int index) {
    const std::optional<PlaylistModel> playlist = listedAt(index);
    if (!playlist)
        return;
    // The object itself, not its location: the detail page shows the name at once.
    container().read(routerProvider)
        .pushPage(RouteComponent::ofType(QStringLiteral("PlaylistDetailPage"),
                                         {{QStringLiteral("playlist"), playlistToMap(*playlist)}}));
}

void PlaylistPageModel::showOptions(int index) {
    // From here on the coroutine works with its own copy of the playlist, so the sheet and the
    // dialogs after it keep to the same one even if the tiles are sorted anew.
    if (const std::optional<PlaylistModel> playlist = listedAt(index))
        spawn(showPlaylistOptions(*playlist), kPlaylistPageModelTag);
}

void PlaylistPageModel::createPlaylist() {
    spawn(showCreatePlaylistDialog(), kPlaylistPageModelTag);
}

QCoro::Task<> PlaylistPageModel::showPlaylistOptions(PlaylistModel playlist) {
    QPointer<PlaylistPageModel> self(this);
    AppRoute* sheet = container().read(routerProvider)
                          .openModal(RouteComponent::ofType(
                              QStringLiteral("PlaylistOptionsSheet"),
                              {{QStringLiteral("playlistName"), playlist.name}}));
    const SharedFuture<QVariant> closed = sheet->completion();
    const QVariant choice = co_await closed;
    // The page may have been destroyed while the sheet was open; the dialogs below need its
    // container.
    if (!self)
        co_return;
    // The sheet answers with a string. An answer that matches neither choice, such as the empty
    // one of a dismissed sheet, does nothing.
    if (choice.toString() == u"rename") {
        QCoro::Task<> renaming = showRenameDialog(playlist);
        co_await std::move(renaming);
    } else if (choice.toString() == u"delete") {
        QCoro::Task<> deleting = confirmDelete(playlist);
        co_await std::move(deleting);
    }
}

// The texts are taken by value because the coroutine outlives the temporaries its callers pass.
QCoro::Task<std::optional<QString>> PlaylistPageModel::askName(QString title,
                                                              QString confirmLabel,
                                                              QString text, bool hint) {
    QVariantMap properties{{QStringLiteral("title"), title},
                           {QStringLiteral("confirmLabel"), confirmLabel},
                           {QStringLiteral("text"), text}};
    // Creation asks for the hint, as its field starts empty; renaming starts with the current name
    // and does without.
    if (hint)
        properties.insert(QStringLiteral("hint"), trId("playlist.nameHint"));
    AppRoute* dialog = container().read(routerProvider)
                           .openModal(RouteComponent::ofType(QStringLiteral("PlaylistNameDialog"),
                                                             std::move(properties)));
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    // The type is tested before the conversion, since QVariant turns other types into text too: a
    // bool false would become the name "false".
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return playlistNameOf(answer.toString());
}

QCoro::Task<> PlaylistPageModel::showCreatePlaylistDialog() {
    QPointer<PlaylistPageModel> self(this);
    ProviderContainer& ref = container();
    QCoro::Task<std::optional<QString>> asking =
        askName(trId("playlist.create"), trId("common.create"), QString(), true);
    const std::optional<QString> name = co_await std::move(asking);
    // No name means cancelled or blank, and both end without a message.
    if (!self || !name)
        co_return;
    // The dialog sets no length limit: a name the store refuses is said in red.
    try {
        QCoro::Task<PlaylistModel> creating = manager().createPlaylist(*name);
        co_await std::move(creating);
    } catch (...) {
        // The snack bar is reached through the page's container, so without the page the failure
        // goes unreported.
        if (self)
            showPlaylistPageSnack(ref, playlistWriteFailureText(std::current_exception()), true);
        co_return;
    }
    if (self)
        showPlaylistPageSnack(ref, trId("playlist.created", {*name}));
}

QCoro::Task<> PlaylistPageModel::showRenameDialog(PlaylistModel playlist) {
    QPointer<PlaylistPageModel> self(this);
    QCoro::Task<std::optional<QString>> asking =
        askName(trId("playlist.rename"), trId("common.rename"), playlist.name, false);
    const std::optional<QString> name = co_await std::move(asking);
    // An unchanged name is not written. The answer was trimmed before this comparison, so "Films "
    // typed over "Films" also counts as unchanged.
    if (!self || !name || *name == playlist.name)
        co_return;
    ProviderContainer& ref = container();
    try {
        QCoro::Task<> renaming = manager().updatePlaylist(playlist.id, *name);
        co_await std::move(renaming);
    } catch (...) {
        // Only a failure is announced; a successful rename shows no message.
        if (self)
            showPlaylistPageSnack(ref, playlistWriteFailureText(std::current_exception()), true);
    }
}

QCoro::Task<> PlaylistPageModel::confirmDelete(PlaylistModel playlist) {
    QPointer<PlaylistPageModel> self(this);
    ProviderContainer& ref = container();
    AppRoute* dialog = ref.read(routerProvider)
                           .openModal(RouteComponent::ofType(
                               QStringLiteral("ExitConfirmDialog"),
                               {{QStringLiteral("title"), trId("playlist.delete")},
                                {QStringLiteral("message"),
                                 trId("playlist.deleteConfirm", {playlist.name})},
                                {QStringLiteral("cancelLabel"), trId("common.cancel")},
                                {QStringLiteral("confirmLabel"), trId("common.delete")}}));
    const SharedFuture<QVariant> closed = dialog->completion();
    const QVariant answer = co_await closed;
    // Deletion needs a real bool true. A dialog closed without an answer gives another type, and
    // toBool() alone would also accept most non-empty strings as a yes.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    QCoro::Task<bool> deleting = manager().deletePlaylist(playlist.id);
    // The outcome comes back as a bool, unlike creation and renaming, where a failure arrives as
    // an exception; false shows no message.
    const bool deleted = co_await std::move(deleting);
    if (deleted && self)
        showPlaylistPageSnack(ref, trId("playlist.deleted", {playlist.name}));
}

} // namespace kestro
