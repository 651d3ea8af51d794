/*
 * Decides which of two subtitle messages a banner shows, and for how long. Input setters,
 * image-block changes of the plane and the end of a message all lead to maybeShow(), which does
 * nothing until start() has tried to load the stored verdict. There the fallback message goes
 * before the image message and may replace it. The verdict last shown is remembered in memory and
 * in the store, the image message last handled in memory only, so neither repeats for the same
 * cause.
 */
#include "presentation/widgets/playback/osd_fallback_notice.h"

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/subtitle/subtitle_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// A free function that takes the id by value: the coroutine does not touch the notice, which may
// be gone before the write ends. The store has to outlive the write.
QCoro::Task<> saveShownVerdict(PreferencesStore* store, QString verdictId) {
    try {
        QCoro::Task<> saving = store->setString(OsdFallbackNotice::kShownKey, verdictId);
        co_await std::move(saving);
    } catch (...) {
        // A lost write only means the notice may show once more.
        bestEffort(FailureLevel::debug, QStringLiteral("OsdFallbackNotice"),
                   QStringLiteral("Saving the shown verdict"));
    }
}

// "unavailable".
QString blockName(ImageSubtitleBlock block) { return toString(block).section(u'.', -1); }

} // namespace

bool shouldShowOsdFallbackNotice(const std::optional<QString>& storedId, bool subtitleSelected,
                                 const QString& verdictId) {
    // With "a" stored, verdict "a" stays silent and verdict "b" shows; with nothing stored, both
    // would show.
    return !verdictId.isEmpty() && subtitleSelected && storedId != verdictId;
}

QString imageSubtitleNoticeText() { return trId("player.bitmapSubtitle.notice.message"); }

std::optional<ImageSubtitleBlock> imageSubtitleBlockOf(const SubtitleTrackInfo& track) {
    if (track.isBitmapSubtitle() && !track.mpvCanRender)
        return ImageSubtitleBlock::unavailable;
    return std::nullopt;
}

OsdFallbackNotice::OsdFallbackNotice(QObject* parent) : QObject(parent) {}

// Ends the connection while the members still exist; QObject would drop it only in its own
// destructor, which runs after they are destroyed.
OsdFallbackNotice::~OsdFallbackNotice() { disconnect(planChanges_); }

void OsdFallbackNotice::setStore(PreferencesStore* store) {
    store_ = store;
    // Kept apart from the pointer so that a null store counts as a choice: start() then leaves the
    // app's preferences alone and the verdict lives in memory only.
    storeSet_ = true;
}

void OsdFallbackNotice::setImageBlockOf(ImageBlockOf imageBlockOf) {
    imageBlockOf_ = std::move(imageBlockOf);
    inputChanged();
}

void OsdFallbackNotice::start() {
    if (started_)
        return;
    started_ = true;
    // A change arriving from here on is ignored until loaded_ is set; the maybeShow() at the end
    // of start() makes up for it.
    planChanges_ = connect(&OsdPlane::instance().imageBlockChanges(), &NotifierBase::changed, this,
                           &OsdFallbackNotice::maybeShow);
    if (!storeSet_ && registryOf(this).exists(sharedPreferencesProvider))
        store_ = &registryOf(this).read(sharedPreferencesProvider);
    if (!imageBlockOf_) {
        const SubtitleNotifier* subtitles = &registryOf(this).read(subtitleProvider);
        // Searches the track list as it is at each call, not as it was at start. An unknown id
        // counts as drawable.
        imageBlockOf_ = [subtitles](const QString& id) -> std::optional<ImageSubtitleBlock> {
            for (const SubtitleTrackInfo& track : subtitles->state().tracks) {
                if (track.id == id)
                    return imageSubtitleBlockOf(track);
            }
            return std::nullopt;
        };
    }
    try {
        if (store_)
            storedId_ = store_->getString(kShownKey);
    } catch (...) {
        // Without a stored id the notice may show again; nothing worse.
        bestEffort(FailureLevel::debug, QStringLiteral("OsdFallbackNotice"),
                   QStringLiteral("Reading the shown verdict"));
    }
    // Set even when reading failed, as otherwise no message could ever show.
    loaded_ = true;
    maybeShow();
}

void OsdFallbackNotice::setOnVideoPlane(bool on) {
    if (on == onVideoPlane_)
        return;
    onVideoPlane_ = on;
    inputChanged();
}

void OsdFallbackNotice::setSubtitleSelected(bool selected) {
    if (selected == subtitleSelected_)
        return;
    subtitleSelected_ = selected;
    inputChanged();
}

void OsdFallbackNotice::setImageTrackId(const QString& id) {
    if (id == imageTrackId_)
        return;
    imageTrackId_ = id;
    inputChanged();
}

void OsdFallbackNotice::setSubtitlePickCount(int count) {
    if (count == subtitlePickCount_)
        return;
    subtitlePickCount_ = count;
    inputChanged();
}

void OsdFallbackNotice::setSuppressed(bool suppressed) {
    if (suppressed == suppressed_)
        return;
    suppressed_ = suppressed;
    inputChanged();
}

void OsdFallbackNotice::inputChanged() {
    emit inputsChanged();
    maybeShow();
}

// The order matters: first withdraw an outdated image message, then honour suppression, then try
// the fallback message, then the image message.
void OsdFallbackNotice::maybeShow() {
    if (!loaded_)
        return;
    const std::optional<ImageSubtitleBlock> block =
        !imageTrackId_.isEmpty() && imageBlockOf_ ? imageBlockOf_(imageTrackId_) : std::nullopt;
    // Stands before the suppression check, so that a message about a track no longer blocked goes
    // away even while suppressed. Suppression itself only holds back new messages; one already
    // showing runs out its time.
    if (message_ == Message::image && block != ImageSubtitleBlock::unavailable)
        dismiss();
    if (suppressed_)
        return;
    // Named once, beside its check: GCC 12 cannot follow the engaged flag to the log line.
    const QString blockText = block ? blockName(*block) : QString();
    // Track "5" at pick count 2 gives "5|unavailable|2". Picking it again raises the count to 3, a
    // new key, so the message may show again; without a new pick the key stays equal and it does
    // not.
    const std::optional<QString> imageKey =
        block ? std::optional(imageTrackId_ + u'|' + blockText + u'|' +
                              QString::number(subtitlePickCount_))
              : std::nullopt;
    const QString verdictId = OsdPlane::instance().fallbackVerdictIdFor(
        onVideoPlane_ ? OsdHost::videoPlane : OsdHost::texture);
    // A new verdict that arrives while the fallback message shows is not lost: the check made when
    // that message ends finds it.
    if (message_ != Message::fallback &&
        shouldShowOsdFallbackNotice(storedId_, subtitleSelected_, verdictId)) {
        // Remembered at once, without waiting for the save, so that the check after the message
        // ends does not show the same verdict again.
        storedId_ = verdictId;
        // The fallback message also stands in for the image message of the current pick, which
        // therefore does not follow it.
        if (imageKey)
            lastImageKey_ = imageKey;
        fileLog().info(QString::fromLatin1(kLogTag),
                       QStringLiteral("showing the subtitle fallback notice (%1)").arg(verdictId));
        if (store_)
            spawn(saveShownVerdict(store_, verdictId), QStringLiteral("OsdFallbackNotice"));
        show(Message::fallback);
        return;
    }
    // A pick made while the fallback message shows returns here without its key being recorded, so
    // its image message can still come once the fallback message ends.
    if (message_ == Message::fallback || !block || imageKey == lastImageKey_)
        return;
    lastImageKey_ = imageKey;
    fileLog().info(QString::fromLatin1(kLogTag),
                   QStringLiteral("image subtitle %1 cannot be drawn here (%2)")
                       .arg(imageTrackId_, blockText));
    show(Message::image);
}

void OsdFallbackNotice::show(Message message) {
    message_ = message;
    hideTimer_ = ViewTimers::start(kShownFor, [this] {
        hideTimer_.reset();
        message_ = Message::none;
        emit messageChanged();
        // Runs after the message is cleared, since a showing fallback message would hold back
        // whatever waited behind it.
        maybeShow();
    });
    emit messageChanged();
}

// Does not look for a next message itself: maybeShow(), its caller, carries on and may show one in
// the same pass.
void OsdFallbackNotice::dismiss() {
    hideTimer_.reset();
    message_ = Message::none;
    emit messageChanged();
}

QString OsdFallbackNotice::messageKey() const {
    switch (message_) {
    case Message::fallback:
        return QStringLiteral("osd-fallback-notice");
    case Message::image:
        return QStringLiteral("image-subtitle-notice");
    case Message::none:
        break;
    }
    return {};
}

QString OsdFallbackNotice::text() const {
    // Key and text both derive from message_, so the one messageChanged() signal covers them.
    switch (message_) {
    case Message::fallback:
        return trId("player.videoPlane.subtitlesFallbackNotice");
    case Message::image:
        return imageSubtitleNoticeText();
    case Message::none:
        break;
    }
    return {};
}

} // namespace kestro
