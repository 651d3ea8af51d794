/*
 * Follows a page model's undecodable-video verdict and decides when its banner is visible. Model
 * signals and property setters lead to sync(), which starts or clears the timed display and emits
 * changed(). visible() combines that timed state with the suppress and keep-shown flags.
 */
#include "presentation/widgets/playback/video_undecodable_notice.h"

#include "core/localization/texts.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/playback/video_texts.h"

namespace kestro {

std::optional<HudRow> videoUndecodableHudRow(const std::optional<VideoUndecodable>& verdict) {
    if (!verdict)
        return std::nullopt;
    const QString format = videoUndecodableFormat(*verdict);
    const QString value = format.isEmpty()
                              ? trId("player.videoUndecodable.badge")
                              : trId("player.videoUndecodable.badgeWithCodec", {format});
    return HudRow{trId("player.videoUndecodable.picture"), value, true};
}

QObject* VideoUndecodableNotice::controller() const { return controller_; }

void VideoUndecodableNotice::setController(QObject* controller) {
    // An object that is not a PlayerPageReadout counts as no controller.
    QObject* page = dynamic_cast<PlayerPageReadout*>(controller) ? controller : nullptr;
    if (page == controller_)
        return;
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = page;
    // Both page models tell their changes by a changed() signal of their own class.
    if (page)
        connect(page, SIGNAL(changed()), this, SLOT(followController()));
    // Read at once, since the new model may already hold a verdict; without a page this clears the
    // old one.
    followController();
}

void VideoUndecodableNotice::followController() {
    auto* page = dynamic_cast<PlayerPageReadout*>(controller_.data());
    setVerdict(page ? page->leasedVideoUndecodable() : std::nullopt);
}

void VideoUndecodableNotice::setVerdict(const std::optional<VideoUndecodable>& verdict) {
    if (verdict == verdict_)
        return;
    verdict_ = verdict;
    sync();
}

void VideoUndecodableNotice::setKeepShown(bool keep) {
    if (keep == keepShown_)
        return;
    keepShown_ = keep;
    sync();
}

void VideoUndecodableNotice::setSuppressed(bool suppressed) {
    if (suppressed == suppressed_)
        return;
    suppressed_ = suppressed;
    sync();
}

void VideoUndecodableNotice::sync() {
    if (!verdict_) {
        hideTimer_.reset();
        shown_ = false;
        // Forgetting the last shown verdict lets an equal one show again after the verdict has
        // been cleared.
        lastShown_.reset();
    } else if (!suppressed_ && verdict_ != lastShown_) {
        lastShown_ = verdict_;
        shown_ = true;
        hideTimer_ = ViewTimers::start(kShownFor, [this] {
            hideTimer_.reset();
            shown_ = false;
            emit changed();
        });
    }
    emit changed();
}

bool VideoUndecodableNotice::visible() const {
    // keepShown_ can bring back a banner whose time has run out, but suppression overrides it.
    return verdict_ && !suppressed_ && (shown_ || keepShown_);
}

QString VideoUndecodableNotice::text() const {
    return verdict_ ? videoUndecodableText(*verdict_) : QString();
}

} // namespace kestro
