#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/async/shared_future.h"
#include "video/video_controller/platform_video_controller.h"

namespace kestro::velune {

class Player;

// What the playback session creates for its player and hands to the view: the player's video
// output, created in the background after the next frame, with its texture id and rectangle
// mirrored here. While a native player has a controller attached, its operations wait until
// this set-up has ended, in success or failure. Lives and is used on the UI thread; the player
// must outlive it.
class VideoController : public QObject {
    Q_OBJECT
public:
    explicit VideoController(Player& player, VideoControllerConfiguration configuration = {});
    ~VideoController() override;

    Player& player() const { return *player_; }
    // Completes with the output once created, or with the creation error.
    SharedFuture<PlatformVideoController*> platform() const { return platform_.future(); }
    // The output once created; null before.
    PlatformVideoController* notifier() const { return notifier_.get(); }
    std::optional<qint64> id() const { return id_; }
    std::optional<QRectF> rect() const { return rect_; }

    // Waits for the output, then sets its size (none for either returns to the video's size).
    QCoro::Task<> setSize(std::optional<int> width, std::optional<int> height);

signals:
    void notifierChanged();
    void idChanged();
    void rectChanged();

private:
    static QCoro::Task<> start(QPointer<VideoController> self, Player* player,
                               VideoControllerConfiguration configuration,
                               SharedFuture<PlatformVideoController*>::Promise platform);
    void adopt(std::shared_ptr<PlatformVideoController> output);
    void setId(std::optional<qint64> id);
    void setRect(std::optional<QRectF> rect);

    Player* player_;
    SharedFuture<PlatformVideoController*>::Promise platform_;
    std::shared_ptr<PlatformVideoController> notifier_;
    std::optional<qint64> id_;
    std::optional<QRectF> rect_;
    std::shared_ptr<std::vector<QMetaObject::Connection>> mirrors_ =
        std::make_shared<std::vector<QMetaObject::Connection>>();
};

} // namespace kestro::velune
