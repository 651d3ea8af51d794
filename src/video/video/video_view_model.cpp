/*
 * Gathers what decides how a video view looks (the player's video size, the followed output, the
 * view parameters and the view's size) and turns it into one layout. Whichever of them changes,
 * relayout reads them all again and layoutChanged tells QML. New descriptions take a longer way:
 * setDescription merges them, applyLater waits, and setting parameters_ wakes the listener that
 * refreshes subtitles, layout and texture. The wake lock and the pause on suspension run beside
 * this and follow the player's playing state.
 */
#include "video/video/video_view_model.h"

#include <QGuiApplication>

#include "player/player.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "video/video_controller/platform_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace kestro::velune {
namespace {

VideoViewParameters parametersOf(const VideoDescription& description) {
    VideoViewParameters parameters;
    parameters.fit = description.fit;
    parameters.fill = description.fill;
    parameters.alignment = description.alignment;
    parameters.aspectRatio = description.aspectRatio;
    parameters.filterQuality = description.filterQuality;
    parameters.subtitleViewConfiguration = description.subtitleViewConfiguration;
    return parameters;
}

} // namespace

VideoViewModel::VideoViewModel(VideoController& controller, VideoDescription description,
                               QObject* parent)
    : VideoViewModel(controller.player(), &controller, controller.notifier(),
                     std::move(description), parent) {}

VideoViewModel::VideoViewModel(PlatformVideoController& output, VideoDescription description,
                               QObject* parent)
    : VideoViewModel(output.player(), nullptr, &output, std::move(description), parent) {}

VideoViewModel::VideoViewModel(Player& player, VideoController* controller,
                               PlatformVideoController* output, VideoDescription description,
                               QObject* parent)
    : QObject(parent), player_(&player), description_(std::move(description)),
      parameters_(parametersOf(description_)) {
    // Made before the listener below, which uses it; as a child object it is deleted with this
    // view-model.
    subtitle_ = new SubtitleViewModel(player, parameters().subtitleViewConfiguration, this);
    parametersSubscription_ = parameters_.listen([this](const VideoViewParameters& current) {
        subtitle_->setConfiguration(current.subtitleViewConfiguration);
        // Runs even when the geometry stays the same, because `fill` is also announced to QML
        // through layoutChanged.
        relayout();
        emit textureChanged();
        emit subtitleVisibleChanged();
    });

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &VideoViewModel::onApplicationStateChanged);

    // Read from the player's state first, so a view made in the middle of playback can show the
    // picture without waiting for a size event.
    width_ = player.state().width;
    height_ = player.state().height;
    visible_ = width_.value_or(0) > 0 && height_.value_or(0) > 0;
    subscriptions_.push_back(
        player.stream().width.listen([this](const std::optional<int>& w) { setWidth(w); }));
    subscriptions_.push_back(
        player.stream().height.listen([this](const std::optional<int>& h) { setHeight(h); }));

    if (description_.wakelock) {
        if (player.state().playing)
            wakelock_.enable();
        // Repeated events with the same value do no harm, since the wake lock counts this view
        // once at most.
        subscriptions_.push_back(player.stream().playing.listen([this](const bool& playing) {
            if (playing)
                wakelock_.enable();
            else
                wakelock_.disable();
        }));
    }

    if (controller) {
        connect(controller, &VideoController::notifierChanged, this,
                [this, controller] { followOutput(controller->notifier()); });
    }
    // Comes last because it computes the first layout, which needs the parameters and visible_ set
    // above.
    followOutput(output);
}

VideoViewModel::~VideoViewModel() {
    // The output and the player outlive this object, so the links to them are cut here. The player
    // subscriptions go before the wake lock is released; otherwise a late playing event could
    // enable it again.
    for (const QMetaObject::Connection& connection : outputConnections_)
        disconnect(connection);
    subscriptions_.clear();
    wakelock_.disable();
    parametersSubscription_.reset();
    parameters_.dispose();
}

void VideoViewModel::followOutput(PlatformVideoController* output) {
    // No connection exists at construction, so the first call gets past this check even with a
    // null output and still computes a layout.
    if (output == output_ && !outputConnections_.empty())
        return;
    for (const QMetaObject::Connection& connection : outputConnections_)
        disconnect(connection);
    outputConnections_.clear();
    output_ = output;
    if (output) {
        auto changed = [this] {
            relayout();
            emit textureChanged();
        };
        outputConnections_.push_back(
            connect(output, &PlatformVideoController::idChanged, this, changed));
        outputConnections_.push_back(
            connect(output, &PlatformVideoController::rectChanged, this, changed));
        // Rotation is no input of the layout, so a turn only announces the texture properties and
        // skips relayout.
        outputConnections_.push_back(connect(output, &PlatformVideoController::quarterTurnsChanged,
                                             this, &VideoViewModel::textureChanged));
    }
    relayout();
    emit textureChanged();
}

void VideoViewModel::setWidth(std::optional<int> width) {
    width_ = width;
    updateVisible();
}

void VideoViewModel::setHeight(std::optional<int> height) {
    height_ = height;
    updateVisible();
}

void VideoViewModel::updateVisible() {
    // An unknown side counts as 0, so 1920 with no height yet is not visible; the picture appears
    // once both sides are at least 1.
    const bool visible = width_.value_or(0) >= 1 && height_.value_or(0) >= 1;
    if (visible == visible_)
        return;
    visible_ = visible;
    relayout();
}

void VideoViewModel::relayout() {
    // The output's rectangle alone is not enough: the output must also have a texture id and the
    // player a real video size.
    const bool picture = output_ && output_->id().has_value() && visible_;
    const std::optional<QRectF> rect = output_ ? output_->rect() : std::nullopt;
    const VideoViewParameters& current = parameters();
    layout_ = layoutVideoBox(viewSize_, rect, current.aspectRatio, current.fit, current.alignment,
                             picture);
    emit layoutChanged();
}

void VideoViewModel::setViewWidth(qreal width) {
    // A default QSizeF is -1 x -1, so until QML has set both sides layoutVideoBox finds no
    // positive view and shows nothing.
    if (width == viewSize_.width())
        return;
    viewSize_.setWidth(width);
    relayout();
}

void VideoViewModel::setViewHeight(qreal height) {
    if (height == viewSize_.height())
        return;
    viewSize_.setHeight(height);
    relayout();
}

void VideoViewModel::setWindow(QQuickWindow* window) {
    if (window == window_)
        return;
    window_ = window;
    emit windowChanged();
}

qint64 VideoViewModel::textureId() const {
    // 0 stands for no output as well as for an output without an id.
    return output_ ? output_->id().value_or(0) : 0;
}

int VideoViewModel::quarterTurns() const {
    return output_ ? output_->quarterTurns() : 0;
}

bool VideoViewModel::subtitleVisible() const {
    // libass draws the subtitles into the picture itself when the player lets it.
    return parameters().subtitleViewConfiguration.visible &&
           !player_->platform().configuration().renderSubtitles;
}

// Each of the three values is compared with the previous description, not with the parameters in
// use. If the previous description said contain while the view draws with cover, a new one that
// still says contain leaves cover in place.
void VideoViewModel::setDescription(VideoDescription description) {
    const VideoViewParameters& current = parameters();
    const BoxFit fit = description.fit != description_.fit ? description.fit : current.fit;
    const std::optional<double> aspectRatio = description.aspectRatio != description_.aspectRatio
                                                  ? description.aspectRatio
                                                  : current.aspectRatio;
    SubtitleViewConfiguration subtitle =
        description.subtitleViewConfiguration != description_.subtitleViewConfiguration
            ? description.subtitleViewConfiguration
            : current.subtitleViewConfiguration;
    VideoViewParameters next = current.copyWith(fit, aspectRatio, std::move(subtitle));
    // Replaced at once, while the parameters wait for the frame: the new full-screen callbacks and
    // pauseInBackground count from here on.
    description_ = std::move(description);
    if (next != current)
        applyAfterFrame(std::move(next));
}

// A new description is applied once, after the frame being drawn, never in its middle; a
// newer one takes its place.
void VideoViewModel::applyAfterFrame(VideoViewParameters next) {
    spawn(applyLater(QPointer<VideoViewModel>(this), ++applyGeneration_, std::move(next)),
          QStringLiteral("VideoViewModel.applyAfterFrame"));
}

QCoro::Task<> VideoViewModel::applyLater(QPointer<VideoViewModel> self, quint64 generation,
                                         VideoViewParameters next) {
    // `self` is used unchecked because a QCoro task runs at once up to its first wait, so the
    // caller is still alive here. After a wait it has to be tested again.
    if (QQuickWindow* window = self->window_) {
        QCoro::Task<bool> drawn = afterNextFrame(window);
        co_await std::move(drawn);
    } else {
        // Without a window there is no frame to wait for, so a zero delay takes its place.
        QCoro::Task<> nextTurn = delay(std::chrono::milliseconds(0));
        co_await std::move(nextTurn);
    }
    // Two calls before one frame carry generations 1 and 2; when the first wakes, the counter is
    // already 2, so only the second sets the parameters.
    if (self && self->applyGeneration_ == generation)
        self->parameters_.set(next); // skipped once the notifier is disposed
}

void VideoViewModel::onApplicationStateChanged(Qt::ApplicationState state) {
    // Only full suspension counts; an inactive or hidden app plays on. Coming back does not resume
    // the player from here.
    if (!description_.pauseInBackground || state != Qt::ApplicationSuspended)
        return;
    if (player_->state().playing)
        spawn(player_->pause(), QStringLiteral("VideoViewModel.pause"));
}

void VideoViewModel::enterFullscreen() {
    // Calling an empty std::function throws, so a page that leaves the callback empty gets no
    // action instead.
    if (description_.onEnterFullscreen)
        spawn(description_.onEnterFullscreen(), QStringLiteral("VideoViewModel.enterFullscreen"));
}

void VideoViewModel::exitFullscreen() {
    if (description_.onExitFullscreen)
        spawn(description_.onExitFullscreen(), QStringLiteral("VideoViewModel.exitFullscreen"));
}

} // namespace kestro::velune
