#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/engine/mpv_decoder_capability.h"
#include "player/models/track.h"

namespace kestro {

class PlayerNotifier;

// What an audio or video track sheet shows: the real tracks, the selection, the id the engine
// says it plays and the audio delay. The first rows place the focus; later answers move only the
// highlight. Pure.
class TrackSheetState {
public:
    void setTracks(std::vector<velune::TrackInfo> tracks);
    void setSelection(std::optional<QString> selectionId) { selectionId_ = std::move(selectionId); }
    // The engine's "current-tracks/…/id": an empty text is no track. Answers whether it changed.
    bool setResolved(const QString& text);
    // The engine's "audio-delay" text; taken unless it does not parse or the user already chose.
    bool loadDelay(const QString& text);
    // The user's delay; it wins over a later answer of the engine.
    void applyDelay(double seconds);

    const std::vector<velune::TrackInfo>& tracks() const { return tracks_; }
    bool isSelected(const velune::TrackInfo& track) const;
    const std::optional<QString>& resolvedId() const { return resolvedId_; }
    double delay() const { return delay_; }
    // The first selected row when the rows were first built, -1 when none was.
    int initialFocusIndex() const { return initialFocus_; }

private:
    std::vector<velune::TrackInfo> tracks_;
    std::optional<QString> selectionId_;
    std::optional<QString> resolvedId_;
    double delay_ = 0;
    bool userChangedDelay_ = false;
    bool focusPlaced_ = false;
    int initialFocus_ = -1;
};

// The audio and video track sheets' view model over the player session: rows as maps of "id",
// "title", "detail", "selected", "isDefault" and "undecodable"; picks; the audio delay and its
// slider keys. Lives while its sheet is open; close() drops the streams.
class TrackSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "audio" or "video"; set before open().
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY rowsChanged)
    // Its own signal, sent once when the first rows place it: a row's focus binding read
    // again on a later change of the rows would pull the focus back from where the user is.
    Q_PROPERTY(int initialFocusIndex READ initialFocusIndex NOTIFY initialFocusIndexChanged)
    Q_PROPERTY(double delay READ delay NOTIFY delayChanged)
    Q_PROPERTY(QString delayText READ delayText NOTIFY delayChanged)
public:
    explicit TrackSheetModel(QObject* parent = nullptr);
    ~TrackSheetModel() override;

    QString kind() const { return audio_ ? QStringLiteral("audio") : QStringLiteral("video"); }
    void setKind(const QString& kind);
    QVariantList rows() const;
    int trackCount() const { return int(state_.tracks().size()); }
    int initialFocusIndex() const { return state_.initialFocusIndex(); }
    double delay() const { return state_.delay(); }
    QString delayText() const;

    // Takes the session's tracks, follows its streams and asks the engine.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void applyDelay(double seconds);
    // A drag's value, rounded to one decimal.
    Q_INVOKABLE void dragDelay(double value);
    // Left (-1) or Right (+1) on the delay slider; always consumed.
    Q_INVOKABLE bool delayKey(int direction);

signals:
    void kindChanged();
    void rowsChanged();
    void initialFocusIndexChanged();
    void delayChanged();

private:
    void takeTracks();
    void takeSelection();
    QCoro::Task<> refreshResolved();
    QCoro::Task<> loadDelay();
    QCoro::Task<> select(int row);

    QPointer<PlayerNotifier> session_;
    TrackSheetState state_;
    MpvDecoderCapability capability_ = MpvDecoderCapability::unknown();
    std::vector<QMetaObject::Connection> connections_;
    bool audio_ = true;
    bool open_ = false;
};

} // namespace kestro
