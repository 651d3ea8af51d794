/*
 * Turns source descriptors, discovered servers and a stored source into the maps and lists that
 * QML binds to, and runs the slow work behind them. start() comes first on both models: before it
 * the add model answers its scan properties with empty defaults, and the edit model has no form.
 * Scan data is not copied into the add model but read from the shared discovery notifier on each
 * call, and that notifier's change signal is relayed as changed(). Tasks that can outlive a model
 * check a shared flag, cleared by its destructor, before they call back into it.
 */
#include "presentation/pages/source_setup/source_page_models.h"

#include <QPointer>
#include <functional>

#include "core/localization/texts.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/source_providers.h"
#include "presentation/app_window.h"
#include "presentation/pages/source_setup/source_form_state.h"
#include "presentation/providers/app_providers.h"
#include "presentation/theme/layout_tokens.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/playlist/add_to_playlist_menu.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

// A card id handled apart from the registry: typeCards() appends it after the registry walk, and
// both text functions below know it.
const QString kPlaylistCard = QStringLiteral("playlist");

QVariantMap formView(const SourceForm& form, const QString& title) {
    QVariantMap view = sourceFormView(form);
    view.insert(QStringLiteral("title"), trId("sources.configure", {title}));
    return view;
}

// Arguments other than the manager are taken by value, so the coroutine frame owns them while it
// is suspended; the manager is a reference and must outlive the task. `done` gets no text on
// success and the failure text otherwise.
QCoro::Task<> creating(std::shared_ptr<bool> alive, PlaylistManager& playlists, QString name,
                       std::function<void(std::optional<QString>)> done) {
    std::optional<QString> failure;
    try {
        QCoro::Task<PlaylistModel> making = playlists.createPlaylist(name);
        co_await std::move(making);
    } catch (...) {
        // The current exception has to be turned into text inside the handler, because it is gone
        // once the handler ends.
        failure = playlistWriteFailureText(std::current_exception());
    }
    // `done` works on a raw model pointer, so the flag is read after the await: a check made
    // earlier would miss a page closed during the write. Closing the page drops the message but
    // does not cancel the creation.
    if (*alive)
        done(failure);
}

} // namespace

QVariantMap sourceFormView(const SourceForm& form) {
    return {{QStringLiteral("url"), AppWindow::moduleTypeUrl(form.component)},
            {QStringLiteral("properties"), form.initialProperties}};
}

// Product and protocol names are the same in every language, the other kinds are translated. An
// unlisted id comes back unchanged, so its form still has a title.
QString sourceTypeTitle(const QString& typeId) {
    if (typeId == u"emby")
        return QStringLiteral("Emby");
    if (typeId == u"jellyfin")
        return QStringLiteral("Jellyfin");
    if (typeId == u"smb")
        return QStringLiteral("SMB");
    if (typeId == u"webdav")
        return QStringLiteral("WebDAV");
    if (typeId == u"m3u8")
        return trId("m3u8.title");
    if (typeId == u"local")
        return trId("source.local.name");
    if (typeId == kPlaylistCard)
        return trId("source.playlist.name");
    return typeId;
}

QString sourceTypeDescription(const QString& typeId) {
    static const QStringList known = {QStringLiteral("emby"),   QStringLiteral("jellyfin"),
                                      QStringLiteral("smb"),    QStringLiteral("webdav"),
                                      QStringLiteral("m3u8"),   QStringLiteral("local"),
                                      kPlaylistCard};
    // The id becomes part of the text key below, as "smb" gives "source.smb.description". Unlisted
    // ids leave here with an empty text, so no lookup is made with a key built from an unexpected
    // id.
    if (!known.contains(typeId))
        return {};
    return trId(QStringLiteral("source.%1.description").arg(typeId).toUtf8().constData());
}

AddSourcePageModel::AddSourcePageModel(QObject* parent) : QObject(parent) {}

AddSourcePageModel::~AddSourcePageModel() {
    *alive_ = false;
    // There is no holder when start() never ran, and then no scan of this page to stop.
    if (discovery_)
        discovery_->stopScan();
}

ProviderContainer& AddSourcePageModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

// The property is CONSTANT, so bindings do not read it again; the kinds have to be registered
// before the page first asks.
QVariantList AddSourcePageModel::typeCards() const {
    QVariantList cards;
    // WebDAV is edited, never added here: discovery finds no WebDAV servers either.
    static const QStringList shown = {QStringLiteral("emby"), QStringLiteral("jellyfin"),
                                      QStringLiteral("smb"),  QStringLiteral("m3u8"),
                                      QStringLiteral("local")};
    const auto card = [](const QString& type) {
        return QVariantMap{{QStringLiteral("sourceType"), type},
                           {QStringLiteral("title"), sourceTypeTitle(type)},
                           {QStringLiteral("description"), sourceTypeDescription(type)}};
    };
    // Walking the registry instead of `shown` settles both order and presence. With smb, webdav
    // and emby registered in that order, the cards are smb, emby and playlist; a kind in `shown`
    // that is not registered gets no card.
    for (const SourceDescriptorBase* descriptor : SourceRegistry::instance().listDescriptors()) {
        if (shown.contains(descriptor->typeId()))
            cards.append(card(descriptor->typeId()));
    }
    // The playlist id is not in `shown`, so the loop cannot have added this card already.
    cards.append(card(kPlaylistCard));
    return cards;
}

// A row's position is the index that serverForm() takes, so this list must stay unfiltered and in
// the order of the notifier's servers.
QVariantList AddSourcePageModel::servers() const {
    QVariantList list;
    if (!discovery_)
        return list;
    for (const DiscoveredServer& server : discovery_->state().servers) {
        // The type goes out in its wire form, the same string that serverForm() looks up in the
        // registry. A missing serverInfo becomes an empty string, so QML gets a string in both
        // cases.
        list.append(QVariantMap{{QStringLiteral("name"), server.name},
                                {QStringLiteral("host"), server.host},
                                {QStringLiteral("port"), server.port},
                                {QStringLiteral("serverType"), toWire(server.type)},
                                {QStringLiteral("serverInfo"), server.serverInfo.value_or(QString())}});
    }
    return list;
}

bool AddSourcePageModel::isScanning() const {
    return discovery_ && discovery_->state().isScanning;
}

int AddSourcePageModel::progress() const {
    return discovery_ ? discovery_->state().progress : 0;
}

QStringList AddSourcePageModel::networkPrefixes() const {
    return discovery_ ? discovery_->state().networkPrefixes : QStringList();
}

void AddSourcePageModel::start() {
    // A second call would connect the signal twice and start another scan; rescan() is the way to
    // scan again.
    if (discovery_)
        return;
    ProviderContainer& registry = container();
    registry.read(networkDiscoveryProvider);
    // The shared pointer keeps the notifier alive for as long as this page uses it.
    discovery_ = registry.shared(networkDiscoveryProvider);
    connect(discovery_.get(), &NotifierBase::changed, this, &AddSourcePageModel::changed);
    // The holder may already carry results of an earlier scan, which no signal of its own would
    // announce now. The connection is made before rescan(), so changes from the new scan are heard
    // from its start.
    emit changed();
    rescan();
}

// Does nothing before start(), as there is no holder yet.
void AddSourcePageModel::rescan() {
    if (discovery_)
        spawn(discovery_->startScan(), QStringLiteral("[AddSourcePage] scan"));
}

// The request is empty, so the form opens with no address or name passed in; serverForm() is the
// prefilled counterpart.
QVariantMap AddSourcePageModel::typeForm(const QString& typeId) const {
    const SourceDescriptorBase& descriptor = SourceRegistry::instance().require(typeId);
    return formView(descriptor.buildForm(SourceFormRequest{}), sourceTypeTitle(typeId));
}

QVariantMap AddSourcePageModel::serverForm(int index) const {
    // QML may hold an index from a list that has since changed. With three servers 0 to 2 are
    // valid, while -1 and 3 give an empty map instead of reaching at().
    if (!discovery_ || index < 0 ||
        index >= static_cast<int>(discovery_->state().servers.size()))
        return {};
    const DiscoveredServer& server = discovery_->state().servers.at(index);
    SourceFormRequest request;
    request.prefilledHost = server.host;
    request.prefilledPort = server.port;
    // The scheme is not taken from the discovered server: the form is told plain HTTP whatever the
    // kind.
    request.prefilledIsHttps = false;
    request.prefilledName = server.name;
    const SourceDescriptorBase& descriptor = SourceRegistry::instance().require(toWire(server.type));
    return formView(descriptor.buildForm(request), server.name);
}

// True means that the creation was started, not that it succeeded; a later failure shows up in the
// snack bar while the page stays open.
bool AddSourcePageModel::createPlaylist(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return false;
    ProviderContainer& registry = container();
    // Capturing the raw `this` is sound because creating() calls the lambda only while the flag is
    // still set.
    spawn(creating(alive_, registry.read(playlistManagerProvider), name,
                   [this, name](std::optional<QString> failure) {
                       if (failure) {
                           showViewSnack(this, container(), *failure, true);
                           return;
                       }
                       showViewSnack(this, container(), trId("playlist.created", {name}), false);
                       // Popping comes last because it can take away this page, and with it the
                       // model the lambda works on. Without a router the message is shown and the
                       // page stays.
                       if (AppRouter* router = routerOfView(this, container()))
                           router->pop();
                   }),
          QStringLiteral("[AddSourcePage] create playlist"));
    return true;
}

QVariantMap AddSourcePageModel::gridLayout(qreal windowWidth, qreal windowHeight) const {
    // The TV layout is decided first and overrides the width. Otherwise 600 is the first wide
    // width: a window 600 wide gets 4 columns, ratio 1.0 and spacing 16, one 599 wide gets 2
    // columns, 0.95 and 12.
    const bool tv = UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight));
    const bool wide = !tv && windowWidth >= 600;
    return {{QStringLiteral("columns"), tv || wide ? 4 : 2},
            {QStringLiteral("ratio"), tv ? 1.1 : wide ? 1.0 : 0.95},
            {QStringLiteral("spacing"), tv ? 20 : wide ? 16 : 12}};
}

EditSourcePageModel::EditSourcePageModel(QObject* parent) : QObject(parent) {}

EditSourcePageModel::~EditSourcePageModel() {
    *alive_ = false;
}

ProviderContainer& EditSourcePageModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

// The general title stands in while the source is loading and also after a failed load.
QString EditSourcePageModel::title() const {
    return source_ ? trId("sources.configure", {source_->name}) : trId("sources.editSource");
}

QVariantMap EditSourcePageModel::form() const {
    // The map is empty both during the load and after a failure; loading and errorText tell the
    // two apart.
    if (!source_)
        return {};
    SourceFormRequest request;
    request.existingSource = source_;
    return sourceFormView(SourceRegistry::instance().require(toWire(source_->type)).buildForm(request));
}

QString EditSourcePageModel::bannerText() const {
    return credentialFormBannerText(source_).value_or(QString());
}

namespace {

// The shared pointer held in the frame keeps the manager alive while the read is suspended. `done`
// gets either the source with an empty text, or no source and the reason.
QCoro::Task<> loadingSource(QPointer<EditSourcePageModel> self, std::shared_ptr<bool> alive,
                            std::shared_ptr<SourceManager> manager, QString id,
                            std::function<void(std::optional<MediaSource>, QString)> done) {
    std::optional<MediaSource> source;
    QString failure;
    try {
        QCoro::Task<std::optional<MediaSource>> settling = manager->getSettledSource(id);
        source = co_await std::move(settling);
        // An id without a source is no exception, so it needs its own text; otherwise the page
        // would end its loading with neither a form nor an error.
        if (!source)
            failure = trId("errors.somethingWentWrong");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (*alive && self)
        done(std::move(source), failure);
}

} // namespace

void EditSourcePageModel::start() {
    container().read(sourceManagerProvider);
    // The id is copied into the task here, so changing sourceId afterwards does not affect a load
    // under way.
    spawn(loadingSource(this, alive_, container().shared(sourceManagerProvider), sourceId_,
                        [this](std::optional<MediaSource> source, QString failure) {
                            // All three fields are set before the one signal, so no binding sees
                            // loading finished without its source or error.
                            source_ = std::move(source);
                            errorText_ = failure;
                            loading_ = false;
                            emit changed();
                        }),
          QStringLiteral("[EditSourcePage] load"));
}

} // namespace kestro
