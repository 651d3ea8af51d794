/*
 * Keeps the texture id and rectangle of a video output and tells listeners only of real changes.
 * The setters feed the signals and the first-frame wait until dispose() shuts them off; the last
 * id and rectangle stay readable afterwards.
 */
#include "video/video_controller/platform_video_controller.h"

#include "video/video_controller/video_mpv_io.h"

namespace kestro::velune {

VideoControllerConfiguration
VideoControllerConfiguration::copyWith(std::optional<QString> newHwdec) const {
    VideoControllerConfiguration copy = *this;
    if (!copy.vo)
        copy.vo = QStringLiteral("libmpv");
    // Replaced even by none: copyWith(std::nullopt) on a hwdec of "auto" clears it, while a vo
    // already set stays.
    copy.hwdec = std::move(newHwdec);
    return copy;
}

PlatformVideoController::PlatformVideoController(Player& player,
                                                 VideoControllerConfiguration configuration)
    : player_(&player), configuration_(std::move(configuration)) {}

PlatformVideoController::~PlatformVideoController() = default;

void PlatformVideoController::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    disconnect(this, &PlatformVideoController::idChanged, nullptr, nullptr);
    disconnect(this, &PlatformVideoController::rectChanged, nullptr, nullptr);
    disconnect(this, &PlatformVideoController::quarterTurnsChanged, nullptr, nullptr);
}

void PlatformVideoController::setId(std::optional<qint64> id) {
    if (disposed_ || id == id_)
        return;
    id_ = id;
    emit idChanged();
}

void PlatformVideoController::setRect(std::optional<QRectF> rect) {
    if (disposed_)
        return;
    if (rect != rect_) {
        rect_ = rect;
        emit rectChanged();
    }
    // Outside the change check and after the signal: a 0x0 rectangle is announced but leaves the
    // wait pending, and 1920x1080 then completes it.
    if (rect && rect->width() > 0 && rect->height() > 0)
        firstFrame_.complete();
}

} // namespace kestro::velune
