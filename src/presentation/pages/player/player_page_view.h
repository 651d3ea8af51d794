#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/subtitle/subtitle_style.h"
#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_subtitles.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_item_actions.h"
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
    // The like button, the More menu and its actions.
    Q_PROPERTY(kestro::PlayerItemActions* actions READ actions CONSTANT)
    // The shortcuts dialog's rows from the key table: [keys, text id] each.
    Q_PROPERTY(QVariantList shortcutRows READ shortcutRows CONSTANT)
    // The subtitle chip: shown while the subtitle holder lists tracks; on while a track other
    // than "no" is selected.
    Q_PROPERTY(bool subtitleChipShown READ subtitleChipShown NOTIFY changed)
    Q_PROPERTY(bool subtitleOn READ subtitleOn NOTIFY changed)
    Q_PROPERTY(bool subtitlesLoading READ subtitlesLoading NOTIFY changed)
    // The skip buttons: which show, whether the credits one plays the next item, and the
    // page's skip focus.
    Q_PROPERTY(bool skipIntroShown READ skipIntroShown NOTIFY changed)
    Q_PROPERTY(bool skipCreditsShown READ skipCreditsShown NOTIFY changed)
    Q_PROPERTY(bool skipCreditsPlaysNext READ skipCreditsPlaysNext NOTIFY changed)
    Q_PROPERTY(int skipIndex READ skipIndex NOTIFY changed)

    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(double buffered READ buffered NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)

    // The texture path: the binding's video view over the session's controller, placed by
    // TextureVideoFrame.
    // The picture's fit mode (VideoFitMode's order: auto, fit, cover, fill, 16:9, 4:3), its
    // rotation in clockwise quarter turns and its zoom.
    Q_PROPERTY(int fitMode READ fitMode NOTIFY layoutChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY layoutChanged)
    Q_PROPERTY(double videoScale READ videoScale NOTIFY layoutChanged)
    Q_PROPERTY(QObject* video READ video NOTIFY videoChanged)
    Q_PROPERTY(bool canvasActive READ canvasActive NOTIFY layoutChanged)
    Q_PROPERTY(QRectF canvasRect READ canvasRect NOTIFY layoutChanged)
    // The video's own width over height (16:9 before it is known), and the picture's visible
    // rectangle while the canvas lays it out (empty otherwise).
    Q_PROPERTY(double videoAspect READ videoAspect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY layoutChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY changed)
    Q_PROPERTY(QVariantMap subtitleLayout READ subtitleLayout NOTIFY layoutChanged)
    // Set while the subtitle style sheet stands: the subtitles then rest where the style puts
    // them, not lifted above the controls, so the sheet can stay clear of them.
    Q_PROPERTY(bool subtitleStyleSheetOpen READ subtitleStyleSheetOpen WRITE
                   setSubtitleStyleSheetOpen NOTIFY layoutChanged)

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
    PlayerItemActions* actions() const { return actions_.get(); }
    static QVariantList shortcutRows();
    bool subtitleChipShown() const;
    bool subtitleOn() const;
    bool subtitlesLoading() const;
    SkipPrompts skipPrompts() const;
    bool skipIntroShown() const { return skipPrompts().intro; }
    bool skipCreditsShown() const { return skipPrompts().credits; }
    bool skipCreditsPlaysNext() const { return skipPrompts().creditsPlaysNext; }
    int skipIndex() const { return marker_.skipIndex; }
    double progress() const;
    double buffered() const;
    QString positionText() const;
    QString durationText() const;
    QString timeText() const;
    int fitMode() const { return static_cast<int>(fitMode_); }
    int quarterTurns() const { return quarterTurns_; }
    double videoScale() const { return videoScale_; }
    QObject* video() const;
    bool canvasActive() const { return canvasActive_; }
    QRectF canvasRect() const { return canvasLayout_.canvas; }
    double videoAspect() const { return videoAspect_; }
    QRectF pictureRect() const { return canvasActive_ ? canvasLayout_.visible : QRectF(); }
    QString subtitleText() const;
    QVariantMap subtitleLayout() const { return subtitleLayout_; }
    bool subtitleStyleSheetOpen() const { return subtitleStyleSheetOpen_; }
    void setSubtitleStyleSheetOpen(bool open);

    // A key event of the page's key item: true when the page took it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool press, bool autoRepeat,
                               const QString& text);
    // The gesture layer: a tap (acted on after the double-tap interval) and a double tap at
    // `x` of the window's width.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap(qreal x);
    // A pointer tap on a control of the controls layer, named as the key marker names it
    // (layer 0 top, 1 centre, 2 bottom; the top or centre index, or the bottom id): its action
    // runs as select on it would, the auto-hide timer restarts and the marker stays. The queue
    // chip opens the queue only when it holds two or more items.
    Q_INVOKABLE void tapControl(int layer, int index);
    Q_INVOKABLE void controlsSeekBar(qreal x, qreal width);
    Q_INVOKABLE void interaction();
    Q_INVOKABLE void closePlayer();
    // The picture's settings: another fit mode resets the zoom; turns are kept mod 4 (-1 is 3).
    // A zoom is taken once playback started, except while the canvas stretches the picture.
    Q_INVOKABLE void setFitMode(int mode);
    Q_INVOKABLE void setRotation(int quarterTurns);
    Q_INVOKABLE void setZoom(double scale);
    // The skip buttons: past the intro, or past the credits (the next item when there is one).
    Q_INVOKABLE void skipIntro();
    Q_INVOKABLE void skipCredits();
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
    // The comments chip: the page opens the comment settings of the item.
    void commentSettingsRequested();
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
    void followController();
    const SubtitleState* subtitleState() const;
    void updateVideo();
    void relayout();
    // The session still takes the page's pushes: mounted, not closing, lease held.
    bool mayPush() const;
    void afterFrame(std::function<void()> run);
    void scheduleVideoGeometryPush(bool canvasActive);
    void pushTextureSubtitleLayout(const TextureCanvasLayout& layout, bool lift);
    // The speeds as a menu over the page; a pick sets the speed, and the keys come back.
    void showSpeedDialog();
    // The desktop's full-screen shortcut: the video view asks the platform for the window's
    // full screen, or to leave it. The page leaves what it entered when it closes.
    void toggleFullScreen();
    void leaveFullScreen();

    QPointer<PlayerPageController> controller_;
    QPointer<QQuickWindow> window_;
    QSizeF viewSize_;
    CancellableTimerStarter timers_;
    PlayerFocusMarker marker_;
    bool showRemainingTime_ = false;
    bool wasStarted_ = false;
    std::unique_ptr<PlayerControlsVisibility> visibility_;
    std::unique_ptr<PlayerTapWait> tapWait_;
    std::unique_ptr<PlayerItemActions> actions_;
    bool subtitlesFollowed_ = false;
    bool skipsFollowed_ = false;
    // The user's subtitle style, when the app made one: its margin and size place the text.
    QPointer<SubtitleStyleNotifier> style_;
    std::unique_ptr<velune::VideoViewModel> video_;
    bool canvasActive_ = false;
    VideoFitMode fitMode_ = VideoFitMode::autoFit;
    int quarterTurns_ = 0;
    double videoScale_ = 1.0;
    // A picture setting changed: the next layout is published even when its rects are equal.
    bool pictureChanged_ = false;
    bool subtitleStyleSheetOpen_ = false;
    std::unique_ptr<TextureCanvasPusher> canvasPusher_;
    // The page's pushes reached the session once it held the lease.
    bool leaseSeen_ = false;
    std::optional<MpvVideoGeometry> lastVideoGeometry_;
    std::optional<TextureSubtitleLayout> lastTextureSubtitleLayout_;
    TextureCanvasLayout canvasLayout_;
    double videoAspect_ = 16.0 / 9.0;
    QVariantMap subtitleLayout_;
    std::vector<QMetaObject::Connection> connections_;
    bool enteredFullScreen_ = false;
};

} // namespace kestro
