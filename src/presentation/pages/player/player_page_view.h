#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_subtitles.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_view_timers.h"
#include "presentation/pages/player/video_geometry.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

struct MediaCommand;
namespace velune {
class VideoViewModel;
}

// The player page's view side: the key marker and the key table, the tap wait, the controls'
// and the lone seek bar's visibility, user seeks, and the picture's geometry for the layers.
// PlayerPage.qml hands it the page's keys, taps and size; the controller does the rest.
class PlayerPageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::PlayerPageController* controller READ controller WRITE setController
                   NOTIFY controllerChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY controllerChanged)
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY layoutChanged)

    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    // The controls layer and the lone seek strip as the layout shows them.
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY changed)
    Q_PROPERTY(bool seekStripShown READ seekStripShown NOTIFY changed)
    // 0 top, 1 centre, 2 bottom, 3 skip.
    Q_PROPERTY(int focusLayer READ focusLayer NOTIFY changed)
    Q_PROPERTY(int topBarIndex READ topBarIndex NOTIFY changed)
    Q_PROPERTY(int centerIndex READ centerIndex NOTIFY changed)
    Q_PROPERTY(int bottomButtonId READ bottomButtonId NOTIFY changed)
    Q_PROPERTY(bool showRemainingTime READ showRemainingTime NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)

    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(double buffered READ buffered NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)

    // The texture path: the binding's video view over the session's controller, placed by
    // TextureVideoFrame.
    Q_PROPERTY(QObject* video READ video NOTIFY videoChanged)
    Q_PROPERTY(bool canvasActive READ canvasActive NOTIFY layoutChanged)
    Q_PROPERTY(QRectF canvasRect READ canvasRect NOTIFY layoutChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY changed)
    Q_PROPERTY(QVariantMap subtitleLayout READ subtitleLayout NOTIFY layoutChanged)

public:
    explicit PlayerPageView(QObject* parent = nullptr);
    ~PlayerPageView() override;

    // Tests run the view's timers on a scripted clock; QTimer ones otherwise.
    void setTimers(CancellableTimerStarter timers);

    PlayerPageController* controller() const { return controller_; }
    void setController(PlayerPageController* controller);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    qreal viewWidth() const { return viewSize_.width(); }
    qreal viewHeight() const { return viewSize_.height(); }
    void setViewWidth(qreal width);
    void setViewHeight(qreal height);

    bool controlsVisible() const { return visibility_->controlsVisible(); }
    bool controlsShown() const;
    bool seekStripShown() const;
    int focusLayer() const { return static_cast<int>(marker_.layer); }
    int topBarIndex() const { return marker_.topBarIndex; }
    int centerIndex() const { return marker_.centerIndex; }
    int bottomButtonId() const { return marker_.bottomButtonId; }
    bool showRemainingTime() const { return showRemainingTime_; }
    QString speedText() const;
    double progress() const;
    double buffered() const;
    QString positionText() const;
    QString durationText() const;
    QString timeText() const;
    QObject* video() const;
    bool canvasActive() const { return canvasActive_; }
    QRectF canvasRect() const { return canvasLayout_.canvas; }
    QString subtitleText() const;
    QVariantMap subtitleLayout() const { return subtitleLayout_; }

    // A key event of the page's key item: true when the page took it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool press, bool autoRepeat,
                               const QString& text);
    // The gesture layer: a tap (acted on after the double-tap interval) and a double tap at
    // `x` of the window's width.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap(qreal x);
    // The controls' buttons.
    Q_INVOKABLE void controlsPlayPause();
    Q_INVOKABLE void controlsSeekBy(int seconds);
    Q_INVOKABLE void controlsSeekBar(qreal x, qreal width);
    Q_INVOKABLE void interaction();
    Q_INVOKABLE void toggleTimeDisplay();
    Q_INVOKABLE void closePlayer();
    // The lone seek strip's bar.
    Q_INVOKABLE void seekStripSeek(qreal x, qreal width);
    Q_INVOKABLE void seekStripInteraction();

signals:
    void controllerChanged();
    void changed();
    void positionChanged();
    void layoutChanged();
    void videoChanged();
    void shortcutsHelpRequested();
    // The bar's settings, subtitle and queue controls: the page opens the sheet.
    void settingsSheetRequested();
    void subtitleSelectionRequested();
    void playQueueRequested();
    // After a dialog closed or a card went: the key item asks for the focus after the frame.
    void focusRestoreRequested();

private:
    PlayerKeyContext keyContext() const;
    void carryOut(const PlayerKeyOutcome& outcome);
    void onMediaCommand(const MediaCommand& command);
    bool started() const;
    // The session reports an error: the controls and the seek strip give way to it.
    bool playerError() const;
    bool acceptsTransport() const;
    void userSeekBy(int seconds);
    void userSeekTo(std::chrono::milliseconds target);
    void performUserSeek(std::chrono::milliseconds target);
    void followController();
    void updateVideo();
    void relayout();
    // The session still takes the page's pushes: mounted, not closing, lease held.
    bool mayPush() const;
    void afterFrame(std::function<void()> run);
    void scheduleVideoGeometryPush(bool canvasActive);
    void pushTextureSubtitleLayout(const TextureCanvasLayout& layout, bool lift);

    QPointer<PlayerPageController> controller_;
    QPointer<QQuickWindow> window_;
    QSizeF viewSize_;
    CancellableTimerStarter timers_;
    PlayerFocusMarker marker_;
    bool showRemainingTime_ = false;
    bool wasStarted_ = false;
    std::unique_ptr<PlayerControlsVisibility> visibility_;
    std::unique_ptr<PlayerTapWait> tapWait_;
    std::unique_ptr<velune::VideoViewModel> video_;
    bool canvasActive_ = false;
    std::unique_ptr<TextureCanvasPusher> canvasPusher_;
    // The page's pushes reached the session once it held the lease.
    bool leaseSeen_ = false;
    std::optional<MpvVideoGeometry> lastVideoGeometry_;
    std::optional<TextureSubtitleLayout> lastTextureSubtitleLayout_;
    TextureCanvasLayout canvasLayout_;
    QVariantMap subtitleLayout_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace kestro
