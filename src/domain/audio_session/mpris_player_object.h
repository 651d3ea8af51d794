#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <vector>

#include "domain/audio_session/audio_session_controller.h"

namespace kestro {

class MprisLease;
class MprisPlayerAdaptor;

// The object at /org/mpris/MediaPlayer2 behind MprisAudioSessionController: it keeps what the
// newest session and the latest transport say, and owns the bus registration.
class MprisPlayerObject : public QObject {
    Q_OBJECT
public:
    // No bus: the session bus, reached only once a session opens.
    explicit MprisPlayerObject(std::optional<QDBusConnection> bus);
    ~MprisPlayerObject() override;

    void opened(MprisLease* lease, const AudioSessionMetadata& metadata,
                const AudioSessionActions& actions);
    void updated(MprisLease* lease, const std::optional<AudioSessionMetadata>& metadata,
                 const std::optional<AudioSessionActions>& actions);
    void released(MprisLease* lease);
    void setTransport(const AudioSessionTransport& transport);
    // A method call of the desktop, handed to the newest session.
    void deliver(MediaCommandKind kind);

    QString playbackStatus() const;
    double rate() const;
    QVariantMap metadataMap() const;
    qlonglong position() const;
    bool hasSession() const { return current_ != nullptr; }
    const AudioSessionActions& actions() const { return actions_; }

signals:
    void seeked(qlonglong position);

private:
    // The Player properties a change can touch, for PropertiesChanged (Qt's adaptors never
    // send it). Position is left out: desktops extrapolate it and learn of jumps from Seeked.
    QVariantMap changeableProperties() const;
    void publishChanges(const QVariantMap& before);
    bool registerOnBus();
    void unregisterFromBus();
    QDBusConnection& bus();

    std::optional<QDBusConnection> bus_;
    MprisPlayerAdaptor* adaptor_;
    bool registered_ = false;
    bool warned_ = false;
    std::vector<MprisLease*> leases_;
    MprisLease* current_ = nullptr;
    AudioSessionMetadata metadata_;
    AudioSessionActions actions_;
    quint64 track_ = 0;
    std::optional<AudioSessionTransport> transport_;
    std::chrono::microseconds transportAt_{0};
};

// A session of MprisPlayerObject; a token whose calls count only while it is the newest.
class MprisLease final : public AudioSessionLease {
public:
    explicit MprisLease(MprisPlayerObject& player) : player_(&player) {}
    ~MprisLease() override;

    void update(const std::optional<AudioSessionMetadata>& metadata,
                const std::optional<AudioSessionActions>& actions) override;
    void release() override;
    MediaCommandStream& commands() override { return commands_; }

private:
    QPointer<MprisPlayerObject> player_;
    MediaCommandStream commands_;
    bool released_ = false;
};

// org.mpris.MediaPlayer2: who we are. Kestro neither quits nor raises on request.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)
public:
    explicit MprisRootAdaptor(MprisPlayerObject* player) : QDBusAbstractAdaptor(player) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Kestro"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the transport, and the desktop's commands.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate CONSTANT)
    Q_PROPERTY(double MaximumRate READ maximumRate CONSTANT)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl CONSTANT)
public:
    explicit MprisPlayerAdaptor(MprisPlayerObject* player);

    QString playbackStatus() const { return player_->playbackStatus(); }
    double rate() const { return player_->rate(); }
    // The desktop cannot set speed or volume here: writes are ignored.
    void setRate(double /*rate*/) {}
    QVariantMap metadata() const { return player_->metadataMap(); }
    double volume() const { return 1.0; }
    void setVolume(double /*volume*/) {}
    qlonglong position() const { return player_->position(); }
    // The player's speed steps.
    double minimumRate() const { return 0.25; }
    double maximumRate() const { return 3.0; }
    bool canGoNext() const { return player_->hasSession() && player_->actions().next; }
    bool canGoPrevious() const { return player_->hasSession() && player_->actions().previous; }
    bool canPlay() const { return player_->hasSession(); }
    bool canPause() const { return player_->hasSession(); }
    bool canSeek() const { return player_->hasSession() && player_->actions().seek; }
    bool canControl() const { return true; }

public slots:
    void Next() { player_->deliver(MediaCommandKind::next); }
    void Previous() { player_->deliver(MediaCommandKind::previous); }
    void Pause() { player_->deliver(MediaCommandKind::pause); }
    void PlayPause() { player_->deliver(MediaCommandKind::togglePlayPause); }
    void Stop() { player_->deliver(MediaCommandKind::stop); }
    void Play() { player_->deliver(MediaCommandKind::play); }
    // The players seek in fixed steps of 10 s: the offset's sign picks the direction.
    void Seek(qlonglong offset);
    // Neither a jump to a position nor opening a URI from the desktop is offered.
    void SetPosition(const QDBusObjectPath& /*track*/, qlonglong /*position*/) {}
    void OpenUri(const QString& /*uri*/) {}

signals:
    void Seeked(qlonglong position);

private:
    MprisPlayerObject* player_;
};

} // namespace kestro
