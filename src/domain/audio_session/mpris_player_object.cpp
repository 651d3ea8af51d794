/*
 * Presents the newest audio session to the desktop as an MPRIS player on D-Bus. Leases report
 * their opening, updates and release, and setTransport brings playback snapshots; publishChanges
 * then compares the properties before and after a change and signals the difference. Commands
 * travel the other way: the player adaptor calls deliver, which emits them on the current lease's
 * stream. The bus name is taken when a session opens and given up with the last lease, while
 * transport snapshots are kept even without a registration.
 */
#include "domain/audio_session/mpris_player_object.h"

#include <QDBusMessage>
#include <algorithm>

#include "core/logging/file_log_service.h"
#include "domain/audio_session/mpris_audio_session_controller.h"
#include "domain/audio_session/transport_report.h"
#include "toolkit/clock.h"

namespace kestro {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString objectPath() {
    return QString::fromLatin1(MprisAudioSessionController::kObjectPath);
}

void warnMpris(const QString& line) {
    fileLog().warning(QString::fromLatin1(MprisAudioSessionController::kLogTag), line);
}

} // namespace

MprisPlayerObject::MprisPlayerObject(std::optional<QDBusConnection> bus)
    : bus_(std::move(bus)), adaptor_(new MprisPlayerAdaptor(this)) {
    // The root adaptor needs no member: as a child of this object it is exported by ExportAdaptors
    // and deleted along with its parent.
    new MprisRootAdaptor(this);
    // Qt relays the signals of an exported adaptor to the bus, so the object's own signal has to
    // pass through the adaptor.
    connect(this, &MprisPlayerObject::seeked, adaptor_, &MprisPlayerAdaptor::Seeked);
}

MprisPlayerObject::~MprisPlayerObject() {
    unregisterFromBus();
}

QDBusConnection& MprisPlayerObject::bus() {
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

bool MprisPlayerObject::registerOnBus() {
    if (registered_)
        return true;
    if (!bus().isConnected()) {
        // The warning appears once in the object's lifetime, but each later opening tries the bus
        // again because registered_ stays false.
        if (!warned_)
            warnMpris(QStringLiteral("no D-Bus session bus: media keys and the desktop's media "
                                     "controls will not reach the player"));
        warned_ = true;
        return false;
    }
    // The object is exported before the name is requested, so a client that reacts to the name
    // finds the object already there.
    if (!bus().registerObject(objectPath(), this, QDBusConnection::ExportAdaptors) ||
        !bus().registerService(MprisAudioSessionController::serviceName())) {
        if (!warned_)
            warnMpris(QStringLiteral("could not register ") +
                      MprisAudioSessionController::serviceName() + QStringLiteral(": ") +
                      bus().lastError().message());
        warned_ = true;
        // The export may have worked although the name was refused; it is taken back so that a
        // later attempt starts afresh.
        bus().unregisterObject(objectPath());
        return false;
    }
    registered_ = true;
    return true;
}

void MprisPlayerObject::unregisterFromBus() {
    if (!registered_)
        return;
    bus().unregisterService(MprisAudioSessionController::serviceName());
    bus().unregisterObject(objectPath());
    registered_ = false;
}

void MprisPlayerObject::opened(MprisLease* lease, const AudioSessionMetadata& metadata,
                               const AudioSessionActions& actions) {
    // Without a registration the lease is not recorded, so its later updates and release change
    // nothing.
    if (!registerOnBus())
        return;
    // The snapshot must come before the first assignment, or publishChanges would find no
    // difference.
    const QVariantMap before = changeableProperties();
    leases_.push_back(lease);
    current_ = lease;
    metadata_ = metadata;
    actions_ = actions;
    ++track_;
    publishChanges(before);
}

void MprisPlayerObject::updated(MprisLease* lease,
                                const std::optional<AudioSessionMetadata>& metadata,
                                const std::optional<AudioSessionActions>& actions) {
    // An older lease that is still open cannot overwrite the newest one. Once the newest is
    // released, current_ is null and the older ones stay ignored.
    if (lease != current_)
        return;
    const QVariantMap before = changeableProperties();
    if (metadata) {
        // A new title or subtitle yields a new track id; a change to anything else in the metadata
        // keeps the id.
        if (metadata->title != metadata_.title || metadata->subtitle != metadata_.subtitle)
            ++track_;
        metadata_ = *metadata;
    }
    if (actions)
        actions_ = *actions;
    publishChanges(before);
}

void MprisPlayerObject::released(MprisLease* lease) {
    const auto found = std::find(leases_.begin(), leases_.end(), lease);
    if (found == leases_.end())
        return;
    leases_.erase(found);
    if (leases_.empty()) {
        // metadata_ and actions_ can keep their old values here: the properties built from them
        // check for a current session first, and the next opened() replaces both.
        current_ = nullptr;
        unregisterFromBus();
        return;
    }
    if (lease != current_)
        return;
    // The page that owned the session went while an older one lingers: show nothing.
    const QVariantMap before = changeableProperties();
    current_ = nullptr;
    metadata_ = {};
    actions_ = {};
    publishChanges(before);
}

void MprisPlayerObject::setTransport(const AudioSessionTransport& transport) {
    const QVariantMap before = changeableProperties();
    const std::chrono::microseconds now = Clock::instance().monotonic();
    // The jump is judged against the old snapshot, so this must precede the assignments below.
    // Playing at rate 1 from 10 s, a report of 60 s five seconds later is 45 s off the expected 15
    // s and counts as a jump; leaving or entering idle does not.
    const bool jumped = transport_ && transport_->status != TransportStatus::idle &&
                        transport.status != TransportStatus::idle &&
                        transportJumped(*transport_, transport, now - transportAt_);
    transport_ = transport;
    transportAt_ = now;
    publishChanges(before);
    if (jumped && registered_)
        emit seeked(qlonglong(transport.position.count()));
}

void MprisPlayerObject::deliver(MediaCommandKind kind) {
    if (current_)
        emit current_->commands().commandIssued(
            MediaCommand{kind, MediaCommandSource::platformSession, MediaCommandReason::user});
}

QString MprisPlayerObject::playbackStatus() const {
    switch (transport_ ? transport_->status : TransportStatus::idle) {
    case TransportStatus::playing:
    // Buffering is shown as Playing, although position() stands still during it.
    case TransportStatus::buffering:
        return QStringLiteral("Playing");
    case TransportStatus::paused:
        return QStringLiteral("Paused");
    case TransportStatus::idle:
    case TransportStatus::ended:
        break;
    }
    return QStringLiteral("Stopped");
}

double MprisPlayerObject::rate() const {
    return transport_ ? transport_->rate : 1.0;
}

QVariantMap MprisPlayerObject::metadataMap() const {
    if (!current_)
        return {};
    QVariantMap map;
    // The id changes with track_, which opened() raises before a session is shown. The third track
    // gets a path ending in /kestro/track/3.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(objectPath() + QStringLiteral("/kestro/track/") +
                                                   QString::number(track_))));
    map.insert(QStringLiteral("xesam:title"), metadata_.title);
    if (metadata_.subtitle)
        map.insert(QStringLiteral("xesam:artist"), QStringList{*metadata_.subtitle});
    if (transport_ && transport_->duration)
        map.insert(QStringLiteral("mpris:length"), qlonglong(transport_->duration->count()));
    return map;
}

qlonglong MprisPlayerObject::position() const {
    if (!transport_)
        return 0;
    // The position is extrapolated on each read, so no timer has to update it. With a duration of
    // 100 s, a snapshot at 99 s playing at rate 1 gives 102 s three seconds later, which is cut to
    // 100 s.
    std::chrono::microseconds at =
        expectedTransportPosition(*transport_, Clock::instance().monotonic() - transportAt_);
    if (transport_->duration)
        at = std::min(at, *transport_->duration);
    return qlonglong(std::max(at, std::chrono::microseconds(0)).count());
}

QVariantMap MprisPlayerObject::changeableProperties() const {
    // The values are read through the adaptor, so a published change equals what a client gets
    // when it reads the property.
    return {{QStringLiteral("PlaybackStatus"), adaptor_->playbackStatus()},
            {QStringLiteral("Rate"), adaptor_->rate()},
            {QStringLiteral("Metadata"), adaptor_->metadata()},
            {QStringLiteral("CanGoNext"), adaptor_->canGoNext()},
            {QStringLiteral("CanGoPrevious"), adaptor_->canGoPrevious()},
            {QStringLiteral("CanPlay"), adaptor_->canPlay()},
            {QStringLiteral("CanPause"), adaptor_->canPause()},
            {QStringLiteral("CanSeek"), adaptor_->canSeek()}};
}

void MprisPlayerObject::publishChanges(const QVariantMap& before) {
    if (!registered_)
        return;
    const QVariantMap after = changeableProperties();
    QVariantMap changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The empty list names the invalidated properties: there are none, because each changed
    // property is sent with its value.
    signal << kPlayerInterface << changed << QStringList{};
    bus().send(signal);
}

MprisLease::~MprisLease() {
    release();
}

void MprisLease::update(const std::optional<AudioSessionMetadata>& metadata,
                        const std::optional<AudioSessionActions>& actions) {
    // player_ is a QPointer and turns null when the player is destroyed first, so a lease may
    // outlive it.
    if (player_ && !released_)
        player_->updated(this, metadata, actions);
}

void MprisLease::release() {
    if (released_)
        return;
    // Set before the call, so that the destructor's release() after an explicit one does nothing.
    released_ = true;
    if (player_)
        player_->released(this);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisPlayerObject* player)
    : QDBusAbstractAdaptor(player), player_(player) {}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    // Only the sign counts: an offset of 3 s and one of 60 s both issue a single fastForward, and
    // zero issues nothing.
    if (offset > 0)
        player_->deliver(MediaCommandKind::fastForward);
    else if (offset < 0)
        player_->deliver(MediaCommandKind::rewind);
}

} // namespace kestro
