#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

#include "domain/player/player_state.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"

namespace kestro {

// The statistics overlay's "Picture" row for an undecodable-video verdict; none without one.
std::optional<HudRow> videoUndecodableHudRow(const std::optional<VideoUndecodable>& verdict);

// The banner at the top of the player that says the picture cannot be decoded and only sound
// plays. A new verdict shows it for 10 s on the view timers; an equal one does not restart
// them, and one that came while suppressed is not remembered, so it shows once suppression
// ends. UI thread.
class VideoUndecodableNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's model (a PlayerPageReadout), whose verdict is shown while the page holds the player lease.
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY changed)
    // Stays up after its 10 s while set: the page passes whether its controls show.
    Q_PROPERTY(bool keepShown READ keepShown WRITE setKeepShown NOTIFY changed)
    // Hides the banner and changes nothing else.
    Q_PROPERTY(bool suppressed READ suppressed WRITE setSuppressed NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kShownFor{10'000};

    using QObject::QObject;

    QObject* controller() const;
    void setController(QObject* controller);
    void setVerdict(const std::optional<VideoUndecodable>& verdict);
    bool keepShown() const { return keepShown_; }
    void setKeepShown(bool keep);
    bool suppressed() const { return suppressed_; }
    void setSuppressed(bool suppressed);

    bool visible() const;
    QString text() const;

signals:
    void changed();

private slots:
    void followController();

private:
    void sync();

    QPointer<QObject> controller_;
    std::optional<VideoUndecodable> verdict_;
    bool keepShown_ = false;
    bool suppressed_ = false;
    bool shown_ = false;
    std::optional<VideoUndecodable> lastShown_;
    std::shared_ptr<void> hideTimer_;
};

} // namespace kestro
