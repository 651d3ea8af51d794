#include "presentation/pages/player/player_page_controller.h"

#include <QCoroTask>

#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/player_page_texts.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

using namespace std::chrono_literals;

void PlayerPageRuntime::completeFromRegistry() {
    ProviderContainer* container = appProviderContainer();
    if (!services.session && container) {
        ownedSession = std::make_unique<NotifierPlayerSession>(container->read(playerProvider));
        services.session = ownedSession.get();
    }
    if (!services.queue && container)
        services.queue = &container->read(playQueueProvider);
    services.timers = orQtTimers(std::move(services.timers));
}

void PlayerPageRuntime::disconnectAll() {
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    connections.clear();
}

PlayerPageController::PlayerPageController(QObject* parent)
    : QObject(parent), runtime_(std::make_unique<PlayerPageRuntime>(*this)) {}

PlayerPageController::~PlayerPageController() {
    runtime_->disconnectAll();
    PlayerSession* session = runtime_->session();
    if (session && fields_.lease && session->holds(fields_.lease))
        spawn(session->release(*fields_.lease), QStringLiteral("PlayerPage"));
}

void PlayerPageController::setServices(PlayerPageServices services) {
    runtime_->services = std::move(services);
}

QVariant PlayerPageController::mediaItem() const {
    return fields_.currentItem ? QVariant::fromValue(*fields_.currentItem) : QVariant();
}

void PlayerPageController::setMediaItem(const QVariant& item) {
    // The item has no default value, so it is read in place rather than converted.
    if (item.metaType() == QMetaType::fromType<PlayerMediaItem>())
        setItem(*static_cast<const PlayerMediaItem*>(item.constData()));
}

void PlayerPageController::setItem(PlayerMediaItem item) {
    fields_.currentItem = std::move(item);
    rebuild();
}

QString PlayerPageController::title() const {
    return fields_.currentItem ? fields_.currentItem->title() : QString();
}

QString PlayerPageController::subtitle() const {
    return fields_.currentItem ? fields_.currentItem->subtitle().value_or(QString()) : QString();
}

QString PlayerPageController::openPhaseName() const { return toWire(fields_.openPhase); }

StartupOverlay PlayerPageController::startupOverlay() const {
    const PlayerSession* session = runtime_->session();
    StartupFacts facts;
    facts.phase = fields_.openPhase;
    facts.recoveryPhase = fields_.recoveryPhase;
    facts.playerHasError = session && session->state().error.has_value();
    facts.playerBuffering = session && session->state().isBuffering;
    facts.recovering = fields_.recovering;
    return kestro::startupOverlay(facts);
}

QString PlayerPageController::startupOverlayName() const { return toWire(startupOverlay()); }

bool PlayerPageController::overlayOwnsFocus() const {
    return kestro::overlayOwnsFocus(startupOverlay());
}

bool PlayerPageController::openingShowsBuffering() const {
    const PlayerSession* session = runtime_->session();
    if (!session)
        return false;
    const PlayerState& state = session->state();
    return kestro::openingShowsBuffering(state.duration, !state.formattedNetworkSpeed().isEmpty(),
                                         fields_.openPhase);
}

bool PlayerPageController::isPlaying() const {
    return runtime_->session() && runtime_->session()->state().isPlaying;
}

bool PlayerPageController::isBuffering() const {
    return runtime_->session() && runtime_->session()->state().isBuffering;
}

bool PlayerPageController::isMuted() const {
    return runtime_->session() && runtime_->session()->state().isMuted;
}

double PlayerPageController::playbackSpeed() const {
    return runtime_->session() ? runtime_->session()->state().playbackSpeed : 1.0;
}

double PlayerPageController::volume() const {
    return runtime_->session() ? runtime_->session()->state().volume : 1.0;
}

qint64 PlayerPageController::positionMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().position)
                     .count()
               : 0;
}

qint64 PlayerPageController::durationMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().duration)
                     .count()
               : 0;
}

qint64 PlayerPageController::bufferMs() const {
    return runtime_->session()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(
                     runtime_->session()->state().buffer)
                     .count()
               : 0;
}

QString PlayerPageController::networkSpeed() const {
    return runtime_->session() ? runtime_->session()->state().formattedNetworkSpeed() : QString();
}

QString PlayerPageController::openFailureName() const {
    return fields_.openFailure ? toWire(*fields_.openFailure) : QString();
}

QString PlayerPageController::failureTitle() const { return qtTrId("player.startFailed"); }

QString PlayerPageController::failureMessage() const {
    const OpenFailureKind kind = fields_.openFailure.value_or(OpenFailureKind::playerFailed);
    switch (kind) {
    case OpenFailureKind::unsupportedVideoCodec:
        return unsupportedVideoText(fields_.unsupportedVideo);
    case OpenFailureKind::certificateRejected:
        return certificateMessage();
    case OpenFailureKind::credentialsUnavailable:
        return credentialFailureText(fields_.credentialStatus,
                                     fields_.credentialSourceIsMediaServer)
            .second;
    case OpenFailureKind::videoUndecodableSilent:
        return videoUndecodableSilentText(fields_.videoUndecodable);
    default:
        return openFailureMessage(kind);
    }
}

bool PlayerPageController::failureCanRetry() const {
    return canRetry(fields_.openFailure.value_or(OpenFailureKind::playerFailed));
}

bool PlayerPageController::credentialCardShown() const {
    return startupOverlay() == StartupOverlay::openFailed &&
           fields_.openFailure == OpenFailureKind::credentialsUnavailable;
}

QString PlayerPageController::credentialStatusName() const {
    return toString(fields_.credentialStatus).section(QLatin1Char('.'), 1);
}

QString PlayerPageController::sourceId() const {
    return fields_.currentItem ? fields_.currentItem->sourceId().value_or(QString()) : QString();
}

QString PlayerPageController::certificateCardSlotName() const {
    const StartupOverlay overlay = startupOverlay();
    const auto slot = certificateCardSlot(
        fields_.failureCause == FailureCause::certificateRejected,
        fields_.openFailure == OpenFailureKind::certificateRejected,
        fields_.recoveryPhase == RecoveryPhase::failed,
        fields_.openPhase != PlayerOpenPhase::started, overlay);
    return slot ? toWire(*slot) : QString();
}

bool PlayerPageController::currentSourceIsWebdav() const {
    const auto id = fields_.currentItem ? fields_.currentItem->sourceId() : std::nullopt;
    if (!id)
        return false;
    const auto cached = fields_.tlsPolicyCache.constFind(*id);
    return cached != fields_.tlsPolicyCache.cend() && cached->second == SourceType::webdav;
}

QString PlayerPageController::certificateMessage() const {
    return certificateRejectedMessage(fields_.tlsProbe, currentSourceIsWebdav());
}

bool PlayerPageController::errorOverlayVisible() const {
    if (fields_.tlsFailure)
        return false;
    if (fields_.openPhase != PlayerOpenPhase::started)
        return startupOverlay() == StartupOverlay::playbackError;
    const PlayerSession* session = runtime_->session();
    return session && session->state().error && !session->state().isBuffering;
}

QString PlayerPageController::playbackErrorText() const {
    const PlayerSession* session = runtime_->session();
    return session ? playerErrorText(session->state().error, session->state().unsupportedVideoCodec)
                   : QString();
}

QString PlayerPageController::recoveryPhaseName() const { return toWire(fields_.recoveryPhase); }

QString PlayerPageController::recoveryStageText() const {
    return kestro::recoveryStageText(fields_.recoveryStage);
}

QString PlayerPageController::recoveryFailureText() const { return QString(); }

int PlayerPageController::retryCountdown() const { return 0; }

QString PlayerPageController::switchingToTitle() const {
    return fields_.switchingToTitle.value_or(QString());
}

QString PlayerPageController::queuePosition() const {
    return runtime_->queue() ? runtime_->queue()->state().positionDisplay() : QString();
}

bool PlayerPageController::hasNext() const {
    return runtime_->queue() && runtime_->queue()->state().hasNext();
}

bool PlayerPageController::hasPrevious() const {
    return runtime_->queue() && runtime_->queue()->state().currentIndex > 0;
}

void PlayerPageController::attach() {
    if (fields_.attached || fields_.closing || !fields_.currentItem)
        return;
    fields_.attached = true;
    runtime_->completeFromRegistry();
    PlayerSession* session = runtime_->session();
    if (!session)
        return;
    fields_.lease = session->acquire();
    runtime_->connections.push_back(
        connect(session, &PlayerSession::stateChanged, this, [this] {
            emit changed();
            emit positionChanged();
        }));
    spawn(
        [this, session, url = fields_.currentItem->url(), lease = fields_.lease,
         title = fields_.currentItem->title()]() -> QCoro::Task<> {
            QPointer<PlayerPageController> alive(this);
            co_await session->resetPageAudio();
            if (!alive)
                co_return;
            const PlayerOpenOutcome outcome = co_await session->open(
                url, lease, title, PlaybackTlsPolicy::legacyUnverified, std::nullopt);
            if (!alive || fields_.closing)
                co_return;
            fields_.openPhase = outcome == PlayerOpenOutcome::opened ? PlayerOpenPhase::started
                                                                     : PlayerOpenPhase::failed;
            rebuild();
        },
        QStringLiteral("PlayerPage"));
}

void PlayerPageController::playOrPause() {
    if (PlayerSession* session = runtime_->session())
        spawn(session->state().isPlaying ? session->pause() : session->play(),
              QStringLiteral("PlayerPage"));
}

void PlayerPageController::seekTo(qint64 positionMs) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->seek(std::chrono::milliseconds(positionMs)), QStringLiteral("PlayerPage"));
}

void PlayerPageController::seekBy(int seconds) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->seek(std::max(0us, session->state().position +
                                              std::chrono::seconds(seconds))),
              QStringLiteral("PlayerPage"));
}

void PlayerPageController::setSpeed(double rate) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setPlaybackSpeed(rate), QStringLiteral("PlayerPage"));
}

void PlayerPageController::setMuted(bool muted) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setMuted(muted), QStringLiteral("PlayerPage"));
}

void PlayerPageController::setVolume(double volume) {
    if (PlayerSession* session = runtime_->session())
        spawn(session->setVolume(std::clamp(volume, 0.0, 1.0)), QStringLiteral("PlayerPage"));
}

void PlayerPageController::retryOpen() {}

void PlayerPageController::retryNow() {}

void PlayerPageController::reenterCredentials() {
    const QString id = sourceId();
    closePlayer();
    if (!id.isEmpty())
        emit editSourceRequested(id);
}

void PlayerPageController::dismissFailureOverlay() {
    if (fields_.recoveryPhase != RecoveryPhase::failed)
        return;
    fields_.recoveryPhase = RecoveryPhase::none;
    rebuild();
}

QString PlayerPageController::handleStartupKey(int) { return QStringLiteral("ignored"); }

void PlayerPageController::playNext() {}

void PlayerPageController::playPrevious() {}

void PlayerPageController::playIndex(int) {}

QString PlayerPageController::handleBackNavigation(bool controlsVisible) {
    if (controlsVisible)
        return QStringLiteral("hideControls");
    closePlayer();
    return QString();
}

void PlayerPageController::showExitConfirmation() {
    fields_.exitConfirmVisible = true;
    rebuild();
}

void PlayerPageController::hideExitConfirmation() {
    fields_.exitConfirmVisible = false;
    rebuild();
}

void PlayerPageController::closePlayer() {
    if (fields_.closing)
        return;
    fields_.closing = true;
    runtime_->disconnectAll();
    rebuild();
    emit leaveRequested();
}

void PlayerPageController::rebuild() { emit changed(); }

} // namespace kestro
