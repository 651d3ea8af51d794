#pragma once

#include <QColor>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/subscription.h"
#include "video/subtitle/subtitle_view_model.h"
#include "video/utils/dispose_safe_notifier.h"
#include "video/utils/wakelock.h"
#include "video/video/video_box_layout.h"
#include "video/video/video_fullscreen.h"
#include "video/video/video_view_parameters.h"

namespace kestro::velune {

class PlatformVideoController;
class Player;
class VideoController;

// What a page asks of its video view.
struct VideoDescription {
    BoxFit fit = BoxFit::contain;
    QColor fill = QColor(0, 0, 0);
    // -1 .. 1 on each axis; (0, 0) is the centre.
    QPointF alignment;
    std::optional<double> aspectRatio;
    FilterQuality filterQuality = FilterQuality::low;
    // Keep the screen awake while the player plays.
    bool wakelock = true;
    // Pause a playing player when the app is suspended.
    bool pauseInBackground = true;
    SubtitleViewConfiguration subtitleViewConfiguration;
    FullscreenCallback onEnterFullscreen = defaultEnterNativeFullscreen;
    FullscreenCallback onExitFullscreen = defaultExitNativeFullscreen;
};

// The view-model of the `Video` view (Video.qml): a controller's picture fitted into the
// space the page gives it over a backdrop, the binding's own subtitle text on top, the screen
// kept awake while the player plays, and the player paused when the app is suspended. QML
// sets the view's size and window; the layout comes from here. Used on the UI thread; the
// controller and its player outlive it.
class VideoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player pages")
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY layoutChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY layoutChanged)
    Q_PROPERTY(bool pictureVisible READ pictureVisible NOTIFY layoutChanged)
    Q_PROPERTY(qreal boxX READ boxX NOTIFY layoutChanged)
    Q_PROPERTY(qreal boxY READ boxY NOTIFY layoutChanged)
    Q_PROPERTY(qreal boxWidth READ boxWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal boxHeight READ boxHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal scaleX READ scaleX NOTIFY layoutChanged)
    Q_PROPERTY(qreal scaleY READ scaleY NOTIFY layoutChanged)
    Q_PROPERTY(bool covered READ covered NOTIFY layoutChanged)
    Q_PROPERTY(qint64 textureId READ textureId NOTIFY textureChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY textureChanged)
    Q_PROPERTY(bool subtitleVisible READ subtitleVisible NOTIFY subtitleVisibleChanged)
    Q_PROPERTY(kestro::velune::SubtitleViewModel* subtitle READ subtitle CONSTANT)
public:
    // Shows the controller's output once it exists.
    VideoViewModel(VideoController& controller, VideoDescription description,
                   QObject* parent = nullptr);
    // Shows an output that already exists.
    VideoViewModel(PlatformVideoController& output, VideoDescription description,
                   QObject* parent = nullptr);
    // Stops following the player and the app, and gives up the wake lock.
    ~VideoViewModel() override;

    // The page rebuilt the view: fit, aspect ratio and subtitle configuration that differ
    // from the previous description replace the current ones after the next frame.
    void setDescription(VideoDescription description);
    const VideoViewParameters& parameters() const { return parameters_.value(); }
    const VideoBoxLayout& layout() const { return layout_; }
    bool wakelockEnabled() const { return wakelock_.enabled(); }

    qreal viewWidth() const { return viewSize_.width(); }
    qreal viewHeight() const { return viewSize_.height(); }
    void setViewWidth(qreal width);
    void setViewHeight(qreal height);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    QColor fill() const { return parameters().fill; }
    bool pictureVisible() const { return layout_.visible; }
    qreal boxX() const { return layout_.origin.x(); }
    qreal boxY() const { return layout_.origin.y(); }
    qreal boxWidth() const { return layout_.box.width(); }
    qreal boxHeight() const { return layout_.box.height(); }
    qreal scaleX() const { return layout_.scaleX; }
    qreal scaleY() const { return layout_.scaleY; }
    bool covered() const { return layout_.covered; }
    qint64 textureId() const;
    int quarterTurns() const;
    bool subtitleVisible() const;
    SubtitleViewModel* subtitle() const { return subtitle_; }

    // Run the page's full-screen callbacks; a failure is printed and otherwise ignored.
    Q_INVOKABLE void enterFullscreen();
    Q_INVOKABLE void exitFullscreen();

signals:
    void layoutChanged();
    void textureChanged();
    void subtitleVisibleChanged();
    void windowChanged();

private:
    VideoViewModel(Player& player, VideoController* controller, PlatformVideoController* output,
                   VideoDescription description, QObject* parent);
    void followOutput(PlatformVideoController* output);
    void setWidth(std::optional<int> width);
    void setHeight(std::optional<int> height);
    void updateVisible();
    void relayout();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void applyAfterFrame(VideoViewParameters next);
    static QCoro::Task<> applyLater(QPointer<VideoViewModel> self, quint64 generation,
                                    VideoViewParameters next);

    Player* player_;
    VideoDescription description_;
    DisposeSafeNotifier<VideoViewParameters> parameters_;
    std::unique_ptr<Subscription> parametersSubscription_;
    Wakelock wakelock_;
    std::vector<std::unique_ptr<Subscription>> subscriptions_;
    std::vector<QMetaObject::Connection> outputConnections_;
    QPointer<PlatformVideoController> output_;
    std::optional<int> width_;
    std::optional<int> height_;
    bool visible_ = false;
    QSizeF viewSize_;
    VideoBoxLayout layout_;
    QPointer<QQuickWindow> window_;
    quint64 applyGeneration_ = 0;
    SubtitleViewModel* subtitle_ = nullptr;
};

} // namespace kestro::velune
