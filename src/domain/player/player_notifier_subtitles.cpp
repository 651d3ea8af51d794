// The session's subtitle operations: style, the live subtitle effects, the per-track font on
// the texture canvas with its hand-over to the app's overlay, visibility and the ASS header.
#include <exception>

#include "core/logging/file_log_service.h"
#include "domain/player/player_notifier.h"
#include "domain/player/session_texture_canvas.h"
#include "domain/subtitle/subtitle_fonts.h"
#include "domain/subtitle/subtitle_script.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kPlayerServiceSubtitlesTag = QString::fromLatin1(PlayerNotifier::kLogTag);
const QString kTextureTag = QStringLiteral("TextureSubtitles");

QString languageText(const std::optional<QString>& language) {
    return language.value_or(QStringLiteral("-"));
}

} // namespace

// A player without an engine channel has no `channelFuture_` and answers null at once; otherwise
// the caller waits until the channel arrives. Callers have to test the result before using it.
QCoro::Task<MpvChannel*> PlayerNotifier::nativeChannel() {
    if (!channelFuture_)
        co_return nullptr;
    // The wait runs on a local copy of the shared future, so it does not lean on the member while
    // the coroutine is suspended.
    const SharedFuture<MpvChannel*> arriving = *channelFuture_;
    co_return co_await arriving;
}

// Builds the canvas from closures rather than values: each one reads the session's member when it
// is called, so a later change of `outputPath_`, `isLive_` or `mpvVersion_` is seen without
// telling the canvas. The closures hold a bare `this`, so the canvas must not call them once the
// session is gone.
std::unique_ptr<PlayerSubtitles> PlayerNotifier::makeTextureCanvas() {
    SessionTextureCanvas::Session session;
    session.videoController = [this] { return videoController_.get(); };
    session.outputPath = [this] { return outputPath_; };
    session.mpvSet = [this](QString option, QString value) { return mpvSet(option, value); };
    session.writeAll = [this](TextureSubtitles::Writes writes) -> QCoro::Task<int> {
        QCoro::Task<MpvChannel*> arriving = nativeChannel();
        MpvChannel* channel = co_await std::move(arriving);
        // -1 stands for a session without a channel; with one, the number `setAll` answers is
        // passed on unchanged.
        if (!channel)
            co_return -1;
        QCoro::Task<int> writing = channel->setAll(std::move(writes));
        co_return co_await std::move(writing);
    };
    session.readProperties =
        [this](QStringList names) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
        QCoro::Task<MpvChannel*> arriving = nativeChannel();
        MpvChannel* channel = co_await std::move(arriving);
        if (!channel)
            co_return std::nullopt;
        QCoro::Task<std::optional<MpvPropertyTexts>> reading = channel->read(std::move(names));
        co_return co_await std::move(reading);
    };
    session.mpvVersion = [this] { return mpvVersion_; };
    session.textureCanvasState = [this] { return state().textureCanvas; };
    session.publishTextureCanvas = [this](bool on) {
        // The standing error is handed over explicitly, so that publishing the canvas flag keeps
        // an error the page is showing.
        publishState(state().copyWith().error(state().error).textureCanvas(on));
    };
    session.emitCapabilityChange = [this] { emitCapabilityChange(); };
    session.mediaIsLive = [this] { return isLive_; };
    session.askedVisibility = [this] { return subtitleVisibility_; };
    session.fontSetup = [] { return SubtitleFonts::instance().prepareBundled(); };
    session.applySubtitleTrackFont = [this] { applySubtitleTrackFont(); };
    session.videoSize = [this] {
        return DegradeSourceSize::Size{state().videoHeight, state().videoWidth};
    };
    session.renderBudgetGaveUp = [this] {
        // The hand-over names the track that has to move; when it names none,
        // `announceOverlayHandover` stays silent.
        announceOverlayHandover(textHandover_.onRenderBudgetGaveUp(),
                                TextOverlayReason::renderBudget,
                                QStringLiteral("render call over budget at every canvas size"));
    };
    return std::make_unique<SessionTextureCanvas>(std::move(session), nullptr, nullptr,
                                                  setup_.timers);
}

// Two independent steps, the delay and then the size: a delay write that throws is logged and the
// size is still applied. The style is stored before either, so `lastSubtitleStyle()` gives the
// requested style even while the writes are pending or after they failed.
QCoro::Task<> PlayerNotifier::applySubtitleStyle(SubtitleStyle style) {
    // The session may be destroyed while the delay write is awaited. Up to the check of `self`
    // below, only locals and the global log may be touched after that wait.
    const QPointer<PlayerNotifier> self(this);
    lastSubtitleStyle_ = style;
    QString failure;
    try {
        // The engine counts in seconds: a `delayMs` of 250 becomes 0.25 and is written as "0.250".
        // Dividing by 1000.0 keeps the fraction.
        QCoro::Task<bool> delaying = setSubtitleDelay(style.delayMs / 1000.0);
        co_await std::move(delaying);
    } catch (...) {
        // The text leaves the handler in a local because C++ forbids `co_await` inside a catch
        // block, and the size step still has to be awaited.
        failure = describeException(std::current_exception());
    }
    if (!failure.isEmpty())
        fileLog().warning(kPlayerServiceSubtitlesTag,
                          QStringLiteral("applySubtitleStyle: sub-delay failed: ") + failure);
    if (!self)
        co_return;
    QCoro::Task<> sizing = applySubtitleSize(style);
    co_await std::move(sizing);
}

QCoro::Task<bool> PlayerNotifier::setSubtitleDelay(double seconds) {
    // `QString::number` ignores the user's locale, so the decimal mark is a point everywhere: -1.5
    // is written as "-1.500". Anything finer than a millisecond is rounded away.
    QCoro::Task<bool> writing =
        mpvSet(QStringLiteral("sub-delay"), QString::number(seconds, 'f', 3));
    co_return co_await std::move(writing);
}

// The video plane's subtitle step does nothing on this platform: only the texture subtitles
// take the size and margins.
QCoro::Task<> PlayerNotifier::applySubtitleSize(SubtitleStyle style) {
    QString failure;
    try {
        QCoro::Task<> styling = subtitles_->applyStyle(style);
        co_await std::move(styling);
        // Success leaves here, so the warning below is reached only after an exception. The
        // exception ends in this method and does not reach `applySubtitleStyle`.
        co_return;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(kPlayerServiceSubtitlesTag,
                      QStringLiteral("applySubtitleStyle: sub-scale / sub-margin-y failed: ") +
                          failure);
}

bool PlayerNotifier::decideSubtitleEffects(const EngineOverrides& overrides) {
    // The remote overrides go in first because `decision()` is read from the same switch on the
    // next line.
    effects_->setRemote(overrides);
    return writes_->noteSubtitleEffects(effects_->decision());
}

void PlayerNotifier::onSubtitleEffectsChanged() {
    if (disposed_)
        return;
    // Decided afresh from the switch's two present inputs, the remote value and the user's choice.
    // The live write is a coroutine and this handler is not, so it is spawned rather than awaited.
    const FlagDecision decision = decideAssEffects(effects_->remote(), effects_->userChoice());
    spawn(writes_->applySubtitleEffectsLive(decision),
          QStringLiteral("PlayerService.subtitleEffects"));
}

QCoro::Task<> PlayerNotifier::setSubtitleVisibility(bool visible) {
    // Recorded before the write, so the texture canvas, which reads it through `askedVisibility`,
    // sees the newest request while the engine's reply is still out. It stays empty until the
    // first call.
    subtitleVisibility_ = visible;
    QCoro::Task<bool> writing = mpvSet(QStringLiteral("sub-visibility"),
                                       visible ? QStringLiteral("yes") : QStringLiteral("no"));
    co_await std::move(writing);
}

void PlayerNotifier::useSubtitleFontFor(QString trackId, bool isText,
                                        std::optional<QString> language,
                                        std::optional<QString> title) {
    const UncoveredTextTracks::Key track{language, title};
    // Runs on a plain re-sync too, so the monitor is disturbed only by a real change. The id is
    // compared as well because two tracks can share a language and title. The comparison must come
    // before the assignments below, which overwrite the old selection.
    if (fontTrack_ != track || currentTrackId_ != trackId)
        subtitles_->disturbMonitor();
    fontTrack_ = track;
    currentTrackId_ = trackId;
    textHandover_.setCurrent(HandoverTrack{trackId, language, title, isText});
    applySubtitleTrackFont();
}

void PlayerNotifier::noteSubtitleOff() {
    // A repeated call finds no current track and leaves the monitor alone. `fontTrack_` is kept,
    // while the cleared id makes selecting the same track again count as a change.
    if (currentTrackId_)
        subtitles_->disturbMonitor();
    currentTrackId_.reset();
    textHandover_.setCurrent(std::nullopt);
}

// Needs both the font setup and a selected track, and returns quietly while either is absent. It
// is called on each selection and also handed to the canvas as a callback, so the write can still
// happen when the setup arrives after the track.
void PlayerNotifier::applySubtitleTrackFont() {
    const SubtitleFontSetup* setup = subtitles_->fontSetup();
    if (!setup || !fontTrack_)
        return;
    const auto& [language, title] = *fontTrack_;
    // The family last written, or the setup's default before any write, goes in as the current
    // one. No list or an empty list means there is nothing to write for this track.
    const std::optional<std::vector<EngineOptionWrite>> writes =
        subtitleFontWrite(*setup, currentFont_.value_or(setup->defaultFamily), language, title);
    if (!writes || writes->empty())
        return;
    // The first write of the list must be the one that carries the family, since its value is
    // remembered as the current font. It is stored before the replies, so a call that follows at
    // once starts from the new family.
    currentFont_ = writes->front().value;
    QStringList parts;
    for (const EngineOptionWrite& write : *writes)
        parts << write.key + QStringLiteral("=\"") + write.value + u'"';
    fileLog().info(kTextureTag, parts.join(u' ') + QStringLiteral(" for ") +
                                    languageText(language) + QStringLiteral(" / ") +
                                    title.value_or(QString()));
    // The replies are not awaited: mpvSet logs a refused one.
    for (const EngineOptionWrite& write : *writes)
        spawn(mpvSet(write.key, write.value), QStringLiteral("PlayerService.subtitleFont"));
}

void PlayerNotifier::noteSubtitleTextCoverage(const QStringList& lines) {
    const SubtitleFontSetup* setup = subtitles_->fontSetup();
    // Only the first line is examined; an empty one, as between two cues, ends the check.
    if (!setup || !fontTrack_ || lines.isEmpty() || lines.front().isEmpty())
        return;
    const auto& [language, title] = *fontTrack_;
    // Subtitle lines keep coming, so the log line and the event follow only when `note` answers
    // true. The track is then kept by language and title, where `canRenderNatively` looks it up.
    if (!uncoveredTextTracks_.note(lines.front(), currentFont_.value_or(setup->defaultFamily),
                                   language, *setup, title))
        return;
    fileLog().info(kTextureTag, languageText(language) + QStringLiteral(" / ") +
                                    title.value_or(QString()) +
                                    QStringLiteral(" has characters mpv's font lacks: the Tessel "
                                                   "overlay draws it"));
    emitCapabilityChange();
}

void PlayerNotifier::noteSubtitleGlyphFailure(const StampedGlyphFailure& failure) {
    if (disposed_)
        return;
    // The hand-over decides which track, if any, the stamped failure moves to the overlay.
    announceOverlayHandover(textHandover_.onGlyphFailure(failure), TextOverlayReason::fontMiss,
                            failure.failure.toString());
}

void PlayerNotifier::announceOverlayHandover(const std::optional<HandoverTrack>& track,
                                             TextOverlayReason reason, const QString& detail) {
    // Only logs and raises the event; choosing the track was the hand-over's work before this
    // call. Without a font setup nothing is announced.
    if (!track || !subtitles_->fontSetup())
        return;
    fileLog().warning(kTextureTag, QStringLiteral("text to overlay (") + labelOf(reason) +
                                       QStringLiteral("): ") + languageText(track->language) +
                                       QStringLiteral(" / ") + track->title.value_or(QString()) +
                                       QStringLiteral(" — ") + detail +
                                       QStringLiteral("; the Tessel overlay draws it for this "
                                                      "media"));
    emitCapabilityChange();
}

void PlayerNotifier::newSubtitleFile(int startFileCount) {
    // The entries are keyed by language and title alone, so without this a track of the next media
    // with the same pair would inherit the old verdict.
    uncoveredTextTracks_.clear();
    textHandover_.newFile(startFileCount);
}

bool PlayerNotifier::canRenderNatively(const std::optional<QString>& codec, bool isBitmap,
                                       const std::optional<QString>& language,
                                       const std::optional<QString>& title) const {
    // A bitmap track depends on its codec and the output path alone; the font checks below apply
    // to text.
    if (isBitmap)
        return !imageSubtitleBlockOn(knownUndecodable(codec), outputPath_).has_value();
    const SubtitleFontSetup* setup = subtitles_->fontSetup();
    // The script is derived from language and title, so a text track can be turned down before its
    // first line is shown. Without a setup this check is skipped and only the recorded tracks
    // count.
    if (setup && !setup->covers(subtitleScriptFor(language, title)))
        return false;
    return !uncoveredTextTracks_.contains(language, title);
}

QString PlayerNotifier::subtitleRendererHudLine(const std::optional<QString>& codec,
                                                bool usesNativeRendering,
                                                const std::optional<QString>& trackId) const {
    const SubtitleTrackKind kind = subtitleTrackKindFor(codec, trackId);
    const TextureSubtitleFacts facts = subtitles_->textureFacts();
    // Where the canvas is capable, the line is built even with no subtitle selected.
    if (kind == SubtitleTrackKind::none && !facts.capable)
        return {};
    const SubtitleRendererKind renderer =
        subtitleRendererFor(facts.confirmed, kind, usesNativeRendering, false, outputPath_);
    const bool mpvDrawsText =
        (kind == SubtitleTrackKind::text || kind == SubtitleTrackKind::ass) &&
        renderer != SubtitleRendererKind::tessel;
    // Timing and drop rate are shown only while a canvas is wanted or a step is pending, so
    // figures from a canvas no longer in use stay out of the line.
    const bool sampling = facts.wanted.has_value() || facts.pendingStep;
    std::optional<QString> family;
    if (mpvDrawsText) {
        const SubtitleFontSetup* setup = subtitles_->fontSetup();
        family = currentFont_ ? currentFont_
                              : (setup ? std::optional<QString>(setup->defaultFamily)
                                       : std::nullopt);
    }
    return textureSubtitleHudLine(renderer, facts.rendered, facts.wanted, family,
                                  sampling ? facts.timing : std::nullopt,
                                  sampling ? facts.dropRate : std::nullopt, facts.level,
                                  facts.steps, facts.frozen);
}

TextureSubtitleReport PlayerNotifier::textureSubtitleReport(const std::optional<QString>& codec,
                                                            bool usesNativeRendering,
                                                            const std::optional<QString>& trackId) const {
    const SubtitleTrackKind kind = subtitleTrackKindFor(codec, trackId);
    const TextureSubtitleFacts facts = subtitles_->textureFacts();
    // An unconfirmed canvas is reported as 0 by 0, even if a size is already wanted.
    const std::optional<CanvasPixels> canvas =
        facts.confirmed ? facts.wanted : std::optional<CanvasPixels>();
    // Not recorded on the remote-flags runtime: only the off note is wanted.
    const FlagDecision decision = TextureCanvasGate::decide(facts.capable, facts.stalled);
    SubtitleDegradeLevel level = facts.level;
    // While the canvas is on, the reported level is the ladder's own. When it is off, the level
    // tells why: `tessel` if the session is capable and the off note is `slow`, `none` for any
    // other reason.
    if (!facts.on) {
        const bool ladderTookItOff =
            facts.capable &&
            TextureLibassSwitch::instance().offNote(decision) == TextureLibassOffNote::slow;
        level = ladderTookItOff ? SubtitleDegradeLevel::tessel : SubtitleDegradeLevel::none;
    }
    return TextureSubtitleReport{
        subtitleRendererFor(facts.confirmed, kind, usesNativeRendering, false, outputPath_),
        kind,
        canvas ? canvas->width : 0,
        canvas ? canvas->height : 0,
        facts.timing ? std::optional(facts.timing->p95) : std::nullopt,
        level};
}

QCoro::Task<> PlayerNotifier::setTextureCanvas(std::optional<CanvasPixels> canvas) {
    QCoro::Task<> setting = subtitles_->setTextureCanvas(canvas);
    co_await std::move(setting);
}

QCoro::Task<> PlayerNotifier::setTextureSubtitleLayout(std::optional<TextureSubtitleLayout> layout) {
    // Tests for the future, not for an arrived channel: a layout given while the engine is still
    // starting is passed on, and only a player without a channel drops it. `applyVideoGeometry`
    // does the same.
    if (!channelFuture_)
        co_return;
    QCoro::Task<> laying = subtitles_->setLayout(layout);
    co_await std::move(laying);
}

QCoro::Task<> PlayerNotifier::applyVideoGeometry(MpvVideoGeometry geometry) {
    if (!channelFuture_)
        co_return;
    QCoro::Task<> applying = subtitles_->applyGeometry(geometry);
    co_await std::move(applying);
}

QCoro::Task<std::optional<QString>> PlayerNotifier::readSubtitleAssHeader(QString trackId) {
    QString failure;
    try {
        QCoro::Task<MpvChannel*> arriving = nativeChannel();
        MpvChannel* channel = co_await std::move(arriving);
        if (!channel)
            co_return std::nullopt;
        // libmpv 0.35.1 has no "sub-ass-extradata": the read answers nothing for it.
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            channel->read({QStringLiteral("sid"), QStringLiteral("sub-ass-extradata")});
        const std::optional<MpvPropertyTexts> texts = co_await std::move(reading);
        // The selection can change while the read is under way. If `trackId` is "2" and "sid" now
        // reads "3", the header belongs to another track and none is returned.
        if (!texts || texts->value(QStringLiteral("sid")).trimmed() != trackId)
            co_return std::nullopt;
        const QString header = texts->value(QStringLiteral("sub-ass-extradata"));
        // An empty header becomes none, so a caller that gets a value always has text in it.
        co_return header.isEmpty() ? std::nullopt : std::optional<QString>(header);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(kPlayerServiceSubtitlesTag,
                      QStringLiteral("readSubtitleAssHeader failed: ") + failure);
    co_return std::nullopt;
}

} // namespace kestro
