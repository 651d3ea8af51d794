/*
 * Feeds the comment overlay from the page controller. Setting a controller runs follow, which
 * drops the old connections, waits until the controller is attached, then connects the sources and
 * pushes comments, display options and subtitle band once. From then on each signal leads to the
 * push that depends on it. pushBand also keeps the watch on the selected ASS script, separately
 * from the other connections, since that changes with what plays.
 */
#include "presentation/pages/player/widgets/player_danmaku_layer.h"

#include "domain/danmaku/danmaku_notifier.h"
#include "domain/playback/run/player_session.h"
#include "domain/subtitle/subtitle_providers.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

PlayerDanmakuLayer::PlayerDanmakuLayer(QQuickItem* parent) : DanmakuOverlay(parent) {}

PlayerDanmakuLayer::~PlayerDanmakuLayer() {
    // QObject's own destructor would drop these connections only after this class's members are
    // gone, and a signal in between would reach a slot that uses them.
    for (const auto& connection : connections_)
        disconnect(connection);
    disconnect(scriptConnection_);
}

void PlayerDanmakuLayer::setController(PlayerPageController* controller) {
    if (controller == controller_)
        return;
    controller_ = controller;
    follow();
    emit controllerChanged();
}

void PlayerDanmakuLayer::follow() {
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    style_.clear();
    if (!controller_)
        return;
    // The holders come at attach.
    if (!controller_->fields().attached) {
        // Until the attach, this is the sole connection. The follow() it triggers removes it again
        // and connects the real sources.
        connections_.push_back(connect(controller_, &PlayerPageController::changed, this, [this] {
            if (controller_->fields().attached)
                follow();
        }));
        return;
    }
    PlayerPageRuntime& runtime = controller_->runtime();
    connections_.push_back(connect(controller_, &PlayerPageController::commentsChanged, this,
                                   &PlayerDanmakuLayer::pushComments));
    connections_.push_back(
        connect(controller_, &PlayerPageController::changed, this, &PlayerDanmakuLayer::pushBand));
    if (DanmakuDisplayConfigNotifier* display = controller_->commentDisplay())
        connections_.push_back(connect(display, &NotifierBase::changed, this,
                                       &PlayerDanmakuLayer::pushConfig));
    if (Notifier<SubtitleState>* subtitles = runtime.services.subtitles)
        connections_.push_back(connect(subtitles, &NotifierBase::changed, this,
                                       &PlayerDanmakuLayer::pushBand));
    // The style is read only if the registry already holds it, and not at all when the services
    // were given from outside. style_ then stays null and pushBand uses a default SubtitleStyle.
    if (!runtime.servicesGiven && registryOf(controller_).exists(subtitleStyleProvider)) {
        style_ = &registryOf(controller_).read(subtitleStyleProvider);
        connections_.push_back(
            connect(style_, &NotifierBase::changed, this, &PlayerDanmakuLayer::pushBand));
    }
    // The signals tell only of later changes, so the present state is pushed once by hand.
    pushComments();
    pushConfig();
    pushBand();
}

void PlayerDanmakuLayer::pushComments() {
    DanmakuNotifier* comments = controller_ ? controller_->danmaku() : nullptr;
    // Without a holder an empty list is set, which removes the comments of the previous one.
    setComments(comments ? comments->state().comments : SharedList<DanmakuComment>{});
}

void PlayerDanmakuLayer::pushConfig() {
    if (DanmakuDisplayConfigNotifier* display = controller_ ? controller_->commentDisplay() : nullptr)
        setConfig(display->state());
}

void PlayerDanmakuLayer::pushBand() {
    if (!controller_ || !controller_->fields().attached)
        return;
    PlayerPageRuntime& runtime = controller_->runtime();
    PlayerSession* session = runtime.session();
    Notifier<SubtitleState>* subtitles = runtime.services.subtitles;
    // Without a session or subtitle state there is nothing to keep clear of, so the band is reset
    // rather than left at its last value.
    if (!session || !subtitles) {
        setSubtitleBand(DanmakuSubtitleBand::none());
        return;
    }
    const PlayerState& player = session->state();
    const SubtitleState& subtitleState = subtitles->state();
    const std::optional<AssScriptKey> key =
        assScriptKeyFor(subtitleState, player.currentMediaUrl.value_or(QString()));
    // This runs on every change of the controller, the subtitles or the style, so the watch is
    // renewed only when the key differs. The old script is disconnected and released before the
    // new one is watched; its signal then brings control back here once the script's state
    // changes.
    if (key != scriptKey_) {
        scriptKey_ = key;
        disconnect(scriptConnection_);
        script_.reset();
        if (key && !runtime.servicesGiven) {
            script_ = registryOf(controller_).watch(selectedAssScriptProvider, *key);
            scriptConnection_ = connect(script_.get(), &NotifierBase::changed, this,
                                        &PlayerDanmakuLayer::pushBand);
        }
    }
    std::optional<AssScriptLayout> assLayout;
    // assLayout stays empty while there is no script or its state has no value yet.
    if (const auto* read = script_ ? script_->state().valueOrNull() : nullptr)
        assLayout = *read;
    // An empty videoRect means no picture rectangle is known; the frame then has to come from the
    // item's size, the aspect and the zoom.
    const QRectF frame = videoFrameFor(size(), videoRect().isEmpty() ? std::nullopt
                                                                     : std::optional(videoRect()),
                                       aspectRatio(), zoomScale());
    setSubtitleBand(DanmakuSubtitleBand::of(player.subtitleEffectsSimplified, assLayout, frame,
                                            style_ ? style_->state() : SubtitleStyle{},
                                            subtitleState, 1.0));
}

void PlayerDanmakuLayer::geometryChange(const QRectF& next, const QRectF& previous) {
    DanmakuOverlay::geometryChange(next, previous);
    // The frame depends on the item's size, not on its position, so a mere move skips the work.
    if (next.size() != previous.size())
        pushBand();
}

} // namespace kestro
