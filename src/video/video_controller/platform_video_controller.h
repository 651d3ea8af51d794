#pragma once

#include <QCoroTask>
#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "toolkit/async/shared_future.h"

namespace kestro::velune {

class Player;
class VideoMpvIo;

// The options of one video output.
struct VideoControllerConfiguration {
    // libmpv's video output driver; "libmpv" once copyWith ran.
    std::optional<QString> vo;
    // libmpv's hardware-decoding mode.
    std::optional<QString> hwdec;
    // Passed to the native side at creation.
    bool enableHardwareAcceleration = true;
    // The property writer; the binding's own writer for the player when absent.
    std::shared_ptr<VideoMpvIo> io;

    // `vo` "libmpv" when none was set, this `hwdec`, the other fields kept.
    VideoControllerConfiguration copyWith(std::optional<QString> hwdec) const;
};

// The video output behind a VideoController: the texture the view draws (`id`), the output's
// rectangle as the native side reports it (`rect`, left/top/width/height) and the quarter
// turns by which the view rotates it. Lives and is used on the UI thread.
class PlatformVideoController : public QObject {
    Q_OBJECT
public:
    PlatformVideoController(Player& player, VideoControllerConfiguration configuration);
    ~PlatformVideoController() override;

    Player& player() const { return *player_; }
    const VideoControllerConfiguration& configuration() const { return configuration_; }

    std::optional<qint64> id() const { return id_; }
    std::optional<QRectF> rect() const { return rect_; }
    int quarterTurns() const { return quarterTurns_; }
    // Completes at the first rectangle with a positive width and height.
    SharedFuture<void> firstFrame() const { return firstFrame_.future(); }

    // An output size imposed by the caller (the subtitle layer's canvas); none for either
    // returns to the video's own size.
    virtual QCoro::Task<> setSize(std::optional<int> width, std::optional<int> height) = 0;

    // Releases the three observables: they change no more and nobody hears of them again.
    virtual void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    void idChanged();
    void rectChanged();
    void quarterTurnsChanged();

protected:
    void setId(std::optional<qint64> id);
    // Completes the first-frame wait when the rectangle has a positive width and height.
    void setRect(std::optional<QRectF> rect);

private:
    Player* player_;
    VideoControllerConfiguration configuration_;
    std::optional<qint64> id_;
    std::optional<QRectF> rect_;
    int quarterTurns_ = 0;
    SharedFuture<void>::Promise firstFrame_;
    bool disposed_ = false;
};

} // namespace kestro::velune
