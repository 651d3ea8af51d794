/*
 * Finds out what mpv's decoder failure lines mean for the file being played, and lets others wait
 * for the answer. VideoVerdictHold collects the lines of one file into a window, reads a few mpv
 * properties once the window's timers fire, and turns each group of lines into a fate that goes
 * out through one callback. UndecodableVideoGate suspends a caller until that judgement is over,
 * the file is gone or a limit passes. Work can outlast both objects and the file, so state shared
 * with the coroutines is checked again after each await.
 */
#include "domain/player/video_undecodable.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "domain/player/decoder_fallback_hold.h"
#include "domain/player/engine_load_report.h"
#include "domain/player/playback_open_facts.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

using Kind = VideoVerdictFate::Kind;

// Among the tracks that are not cover art: the first selected, else the one the session
// plays, else the first.
const TrackListVideoEntry* pickTrack(const std::vector<const TrackListVideoEntry*>& tracks,
                                     std::optional<qint64> videoTrackId) {
    // The result points into the caller's track list, which has to outlive it. It is null when the
    // list is empty or holds nothing but cover art.
    std::vector<const TrackListVideoEntry*> real;
    for (const TrackListVideoEntry* track : tracks) {
        if (!track->albumart)
            real.push_back(track);
    }
    for (const TrackListVideoEntry* track : real) {
        if (track->selected)
            return track;
    }
    if (videoTrackId) {
        for (const TrackListVideoEntry* track : real) {
            if (track->id == videoTrackId)
                return track;
        }
    }
    return real.empty() ? nullptr : real.front();
}

// The text can be empty after trimming, so callers test for that themselves.
QString nonEmptyTrimmed(const MpvPropertyTexts& facts, const QString& key) {
    return facts.value(key).trimmed();
}

} // namespace

VideoVerdictFate VideoVerdictFate::superseded() {
    return {Kind::superseded, QStringLiteral("another file"), false, std::nullopt, false};
}

VideoVerdictFate VideoVerdictFate::nothingPlaysWith(VideoUndecodable verdict, QString reason) {
    return {Kind::nothingPlays, std::move(reason), true, std::move(verdict), false};
}

VideoVerdictFate VideoVerdictFate::recovered(QString reason) {
    return {Kind::recovered, std::move(reason), true, std::nullopt, false};
}

// The two flags are read by settleVideoVerdicts(): a published line is covered by a standing
// notice only if it concerns the picture and playback goes on. The other factories leave
// nothingPlays false, since their kind already tells the outcome.
VideoVerdictFate VideoVerdictFate::publish(QString reason, bool concernsPicture,
                                           bool nothingPlays) {
    return {Kind::publish, std::move(reason), concernsPicture, std::nullopt, nothingPlays};
}

VideoVerdictFate VideoVerdictFate::undecodable(VideoUndecodable verdict, QString reason) {
    return {Kind::undecodable, std::move(reason), true, std::move(verdict), false};
}

// verdict is dereferenced unchecked for nothingPlays and undecodable. That holds because the
// factories for these two kinds require one; a fate built by hand must keep to it.
QString VideoVerdictFate::toString() const {
    switch (kind) {
    case Kind::superseded:
        return QStringLiteral("superseded");
    case Kind::nothingPlays:
        return QStringLiteral("nothing plays: ") + verdict->toString() + QStringLiteral(" (") +
               reason + u')';
    case Kind::recovered:
        return QStringLiteral("recovered (") + reason + u')';
    case Kind::publish:
        return QStringLiteral("publish (") + reason + u')';
    case Kind::undecodable:
        break;
    }
    return QStringLiteral("undecodable: ") + verdict->toString() + QStringLiteral(" (") + reason +
           u')';
}

QString SettledVerdict::toString() const {
    return covered ? fate.toString() + QStringLiteral(" — covered by the notice")
                   : fate.toString();
}

// judgeVideoVerdict() looks its facts up under exactly these names, so a property it starts to use
// has to be added here too.
QStringList videoVerdictFactKeys() {
    return {QStringLiteral("track-list"), QStringLiteral("vid"),
            QStringLiteral("current-tracks/audio/id"),
            QStringLiteral("video-params/hw-pixelformat"),
            QStringLiteral("video-params/pixelformat")};
}

// The comparison is exact and case-sensitive. The set tells a picture codec from a sound codec
// when the file's own list does not name it.
bool isKnownVideoCodecName(const QString& codec) {
    static const QSet<QString> names{
        QStringLiteral("h264"),       QStringLiteral("hevc"),       QStringLiteral("vvc"),
        QStringLiteral("evc"),        QStringLiteral("av1"),        QStringLiteral("vp9"),
        QStringLiteral("vp8"),        QStringLiteral("vp6"),        QStringLiteral("vp6f"),
        QStringLiteral("vp7"),        QStringLiteral("mpeg1video"), QStringLiteral("mpeg2video"),
        QStringLiteral("mpeg4"),      QStringLiteral("msmpeg4v1"),  QStringLiteral("msmpeg4v2"),
        QStringLiteral("msmpeg4v3"),  QStringLiteral("h263"),       QStringLiteral("h261"),
        QStringLiteral("vc1"),        QStringLiteral("wmv1"),       QStringLiteral("wmv2"),
        QStringLiteral("wmv3"),       QStringLiteral("theora"),     QStringLiteral("prores"),
        QStringLiteral("dnxhd"),      QStringLiteral("cfhd"),       QStringLiteral("ffv1"),
        QStringLiteral("huffyuv"),    QStringLiteral("rv10"),       QStringLiteral("rv20"),
        QStringLiteral("rv30"),       QStringLiteral("rv40"),       QStringLiteral("rv60"),
        QStringLiteral("flv1"),       QStringLiteral("svq3"),       QStringLiteral("indeo5"),
        QStringLiteral("cavs"),       QStringLiteral("avs2"),       QStringLiteral("avs3"),
        QStringLiteral("dirac"),      QStringLiteral("mjpeg2000")};
    return names.contains(codec);
}

// Says which picture a line is about when there is no track list left to match it against. No
// value means the line cannot be tied to a picture.
std::optional<VideoUndecodable> pictureOfVerdict(const QString& line,
                                                 const QSet<QString>& videoCodecs,
                                                 const std::optional<VideoUndecodable>& standing) {
    if (isMidStreamVerdictLine(line)) {
        VideoUndecodable picture;
        picture.midStream = true;
        // A mid-stream line is not searched for a codec. The standing notice supplies it, else the
        // file's only video codec; with both h264 and hevc in the set it stays unnamed instead of
        // guessed.
        if (standing)
            picture.codec = standing->codec;
        else if (videoCodecs.size() == 1)
            picture.codec = *videoCodecs.begin();
        return picture;
    }
    const std::optional<QString> codec = decoderVerdictCodec(line);
    if (!codec || codec->isEmpty())
        return std::nullopt;
    // Keeps sound decoders out: "aac" gives no picture unless the file's codecs or the standing
    // notice name it, while "hevc" passes by the known names alone.
    if (!videoCodecs.contains(*codec) && !(standing && standing->codec == *codec) &&
        !isKnownVideoCodecName(*codec))
        return std::nullopt;
    return VideoUndecodable{*codec, std::nullopt, false};
}

// Judges one verdict line against the facts read after it. First comes whether mpv answered, then
// whether the file is still open, then which track is meant, then whether the picture came back,
// and last whether there is sound. Each step relies on the earlier ones having returned.
VideoVerdictFate judgeVideoVerdict(bool framesSeen, const QSet<QString>& videoCodecs,
                                   bool framesSince, std::optional<qint64> videoTrackId,
                                   const QString& line,
                                   const std::optional<MpvPropertyTexts>& facts,
                                   const std::optional<VideoUndecodable>& standing) {
    const bool midStream = isMidStreamVerdictLine(line);
    const std::optional<QString> codec = decoderVerdictCodec(line);
    if (!facts) {
        // Without facts the line is only linked to the picture if it is a mid-stream failure or
        // names the codec of the standing notice.
        const bool concerns = midStream || (codec && standing && *codec == standing->codec);
        return VideoVerdictFate::publish(QStringLiteral("mpv did not answer: left to the funnel"),
                                         concerns, false);
    }
    const TrackListVideo tracks = readTrackListVideo(facts->value(QStringLiteral("track-list")));
    const bool soundSelected =
        !nonEmptyTrimmed(*facts, QStringLiteral("current-tracks/audio/id")).isEmpty();
    // A selected sound track or a non-empty track list shows the file is still open. If both are
    // missing, mpv has ended it and the code after this block decides.
    if (soundSelected || tracks.entries > 0) {
        const TrackListVideoEntry* picked = nullptr;
        if (midStream) {
            std::vector<const TrackListVideoEntry*> all;
            // The vectors hold pointers into tracks.video, and picked is used further down, so
            // tracks must stay unchanged until the function returns.
            for (const TrackListVideoEntry& track : tracks.video)
                all.push_back(&track);
            picked = pickTrack(all, videoTrackId);
            if (!picked)
                return VideoVerdictFate::publish(QStringLiteral("no picture track"), true, false);
        } else {
            if (!codec || codec->isEmpty())
                return VideoVerdictFate::publish(QStringLiteral("the verdict names no codec"),
                                                 false, false);
            std::vector<const TrackListVideoEntry*> sameCodec;
            for (const TrackListVideoEntry& track : tracks.video) {
                if (track.codec == *codec)
                    sameCodec.push_back(&track);
            }
            picked = pickTrack(sameCodec, videoTrackId);
            // No match has two causes: no video track has this codec, as when a sound decoder
            // failed, or those that have it are all cover art. Neither concerns the picture.
            if (!picked)
                return VideoVerdictFate::publish(
                    sameCodec.empty() ? QStringLiteral("no video track is ") + *codec +
                                            QStringLiteral(": another stream's decoder")
                                      : QStringLiteral("cover art"),
                    false, false);
        }
        // Comes after the track match, so that a failed sound or cover-art decoder is not reported
        // as a recovered picture just because frames went on arriving.
        if (framesSince)
            return VideoVerdictFate::recovered(QStringLiteral("frames arrived since the verdict"));
        const QString vid = nonEmptyTrimmed(*facts, QStringLiteral("vid"));
        bool vidIsNumber = false;
        vid.toLongLong(&vidIsNumber);
        // A number such as "1" means a track is selected, while "no" does not parse. A mid-stream
        // failure is not cleared by this, only by new frames.
        if (!midStream && vidIsNumber)
            return VideoVerdictFate::recovered(
                QStringLiteral("the video track is selected again (vid=") + vid + u')');
        // The pixel formats are used for a mid-stream failure only. When no decoder opened, the
        // bit depth has to come from the codec and its profile.
        const QString hardware =
            midStream ? nonEmptyTrimmed(*facts, QStringLiteral("video-params/hw-pixelformat"))
                      : QString();
        const QString pixel =
            midStream ? nonEmptyTrimmed(*facts, QStringLiteral("video-params/pixelformat"))
                      : QString();
        const VideoUndecodable verdict{
            picked->codec,
            bitDepthOf(picked->codec, picked->codecProfile.value_or(QString()), hardware, pixel),
            midStream};
        // An audio track that exists but is not selected is enough to count as sound here.
        if (soundSelected || tracks.hasAudio)
            return VideoVerdictFate::undecodable(
                verdict, midStream
                             ? QStringLiteral("the decoder failed mid-stream and none is left; "
                                              "sound plays on")
                             : QStringLiteral("no decoder opened; sound plays on"));
        // Once frames were shown, the end is published as a line and not as a picture verdict.
        // Only a file that never showed a frame gets the verdict "nothing plays".
        if (framesSeen)
            return VideoVerdictFate::publish(QStringLiteral("no sound either: nothing plays"), true,
                                             true);
        return VideoVerdictFate::nothingPlaysWith(verdict, QStringLiteral("the file has no sound"));
    }
    // The file has ended, so the line itself is the only source left. After frames were seen no
    // picture is derived, and the line is published as "nothing plays".
    const std::optional<VideoUndecodable> picture =
        framesSeen ? std::nullopt : pictureOfVerdict(line, videoCodecs, standing);
    if (!picture)
        return VideoVerdictFate::publish(QStringLiteral("nothing plays: mpv ended the file"),
                                         midStream, true);
    return VideoVerdictFate::nothingPlaysWith(*picture, QStringLiteral("mpv ended the file"));
}

VideoVerdictSettlement settleVideoVerdicts(qint64 file, bool framesSeen,
                                           const QSet<QString>& videoCodecs,
                                           const std::vector<JudgedVerdictGroup>& groups,
                                           std::optional<qint64> videoTrackId,
                                           const std::optional<MpvPropertyTexts>& facts,
                                           const std::optional<VideoUndecodable>& standing) {
    VideoVerdictSettlement settlement;
    settlement.file = file;
    std::vector<VideoVerdictFate> fates;
    for (const JudgedVerdictGroup& group : groups) {
        // offer() puts the verdict line at the end of its group, behind the lines released with
        // it, so the last line is the one to judge. If several groups are undecodable, the last
        // one's verdict is kept.
        fates.push_back(judgeVideoVerdict(framesSeen, videoCodecs, group.framesSince, videoTrackId,
                                          group.lines.isEmpty() ? QString() : group.lines.last(),
                                          facts, standing));
        if (fates.back().kind == Kind::undecodable)
            settlement.undecodable = fates.back().verdict;
    }
    // Coverage needs a second pass, because a notice found in any group counts for all of them.
    const bool noticeStands = settlement.undecodable || standing;
    for (size_t i = 0; i < groups.size(); ++i) {
        const VideoVerdictFate& fate = fates[i];
        // Example: a notice for hevc stands and mpv does not answer. A new line naming hevc is
        // then published, concerns the picture and does not end playback, so it is marked as
        // covered.
        const bool covered = noticeStands && fate.kind == Kind::publish && fate.concernsPicture &&
                             !fate.nothingPlays;
        settlement.verdicts.push_back({fate, groups[i].lines, groups[i].errorMark, covered});
    }
    return settlement;
}

// Outlives the hold while a judgement reads the engine.
struct VideoVerdictHold::Life {
    bool alive = true;
};

// The verdict lines gathered for one file. closed is set once its groups are answered or given up,
// before any callback runs, and each path that could answer checks it first; this keeps a group
// from being reported twice.
struct VideoVerdictHold::Window {
    struct Group {
        QStringList lines;
        qint64 frameMark = 0;
        qint64 errorMark = 0;
    };
    qint64 file = 0;
    std::vector<Group> groups;
    std::shared_ptr<void> quietTimer;
    std::shared_ptr<void> windowTimer;
    bool closed = false;
};

VideoVerdictHold::VideoVerdictHold(Inputs inputs)
    : inputs_(std::move(inputs)), life_(std::make_shared<Life>()) {
    inputs_.timers = orQtTimers(std::move(inputs_.timers));
}

VideoVerdictHold::~VideoVerdictHold() {
    // dispose() closes the windows first. Clearing alive afterwards tells a coroutine still
    // waiting on the engine not to touch the hold again.
    dispose();
    life_->alive = false;
}

// Returns true when the hold has taken the line over, together with the released lines, which are
// reported with it later. False leaves them with the caller.
bool VideoVerdictHold::offer(const QString& line, const QStringList& releasedLines, qint64 file,
                             qint64 errorSerial) {
    if (disposed_ || !isDecoderVerdictLine(line))
        return false;
    // One window serves one file. Lines left from another file are reported as superseded before
    // the new window opens.
    if (open_ && (open_->file != file || !inputs_.isCurrent(open_->file)))
        drop(open_);
    if (!open_) {
        open_ = std::make_shared<Window>();
        open_->file = file;
        const std::weak_ptr<Window> weak = open_;
        // Started once per window, this timer caps the total wait even if lines keep coming. The
        // window owns the timer, so the callback holds it weakly; a strong pointer would form a
        // cycle.
        open_->windowTimer = inputs_.timers(kWindow, [this, weak] {
            if (const std::shared_ptr<Window> window = weak.lock())
                judge(window);
        });
    }
    QStringList lines = releasedLines;
    lines << line;
    // The present frame count is stored with the group, so that frames arriving later can be told
    // from those already drawn.
    open_->groups.push_back({std::move(lines), frames_, errorSerial});
    const std::weak_ptr<Window> weak = open_;
    // Replaced with each line, so the quiet period counts from the latest one. Whichever timer
    // fires first starts the judgement.
    open_->quietTimer = inputs_.timers(kQuiet, [this, weak] {
        if (const std::shared_ptr<Window> window = weak.lock())
            judge(window);
    });
    notify();
    return true;
}

// True while a window collects lines or waits for the engine. A window whose file is no longer
// current does not count, even before it is dropped.
bool VideoVerdictHold::holding() const {
    const auto holds = [this](const std::shared_ptr<Window>& window) {
        return window && !window->closed && inputs_.isCurrent(window->file);
    };
    return holds(open_) || holds(judged_);
}

void VideoVerdictHold::judge(std::shared_ptr<Window> window) {
    if (window->closed || disposed_ || judged_ == window)
        return;
    window->quietTimer.reset();
    window->windowTimer.reset();
    // Frees the slot, so a line that arrives during the engine read opens a new window and does
    // not join one already being judged.
    if (open_ == window)
        open_.reset();
    if (!inputs_.isCurrent(window->file)) {
        drop(window);
        return;
    }
    // Must be set before the coroutine starts, because the coroutine clears it again and the start
    // may run part of it at once.
    judged_ = window;
    spawn(judging(this, life_, window), QStringLiteral("VideoVerdictHold.judge"));
}

// Static, with the hold as a plain pointer: after an await, life->alive has to be checked before
// the hold is used. The shared pointers keep the flag and the window in existence meanwhile.
QCoro::Task<> VideoVerdictHold::judging(VideoVerdictHold* hold, std::shared_ptr<Life> life,
                                        std::shared_ptr<Window> window) {
    std::optional<MpvPropertyTexts> facts;
    // An exception or an empty answer is tried once more, provided the file is still current. If
    // the second try fails too, judging goes on without facts and the lines are published.
    for (int attempt = 0; attempt < 2 && !facts; ++attempt) {
        if (attempt > 0 && (hold->disposed_ || !hold->inputs_.isCurrent(window->file)))
            break;
        try {
            QCoro::Task<std::optional<MpvPropertyTexts>> reading =
                hold->inputs_.readFacts(videoVerdictFactKeys());
            facts = co_await std::move(reading);
        } catch (...) {
            facts.reset();
        }
        if (!life->alive)
            co_return;
    }
    // Another window may have taken the slot during the read, so it is cleared only if it still
    // holds this one.
    if (hold->judged_ == window)
        hold->judged_.reset();
    // Already closed means that release() or dispose() dealt with the groups during the wait;
    // reporting them here would repeat them.
    if (window->closed || hold->disposed_)
        co_return;
    if (!hold->inputs_.isCurrent(window->file)) {
        hold->drop(window);
        co_return;
    }
    window->closed = true;
    std::vector<JudgedVerdictGroup> groups;
    // With a mark of 10, a count still at 10 means no frame since the verdict, and 11 means the
    // picture moved on. The count is taken now, after the read, as are the inputs below.
    for (const Window::Group& group : window->groups)
        groups.push_back({group.errorMark, hold->frames_ > group.frameMark, group.lines});
    VideoVerdictSettlement settlement = settleVideoVerdicts(
        window->file, hold->inputs_.framesSeen(), hold->inputs_.videoCodecs(), groups,
        hold->inputs_.videoTrackId(), facts, hold->inputs_.standing());
    hold->inputs_.onVerdicts(std::move(settlement));
    // The callback may destroy the hold, so the flag is checked once more before notify().
    if (life->alive)
        hold->notify();
}

// The pointer is taken by value on purpose: callers pass open_ itself, and resetting that member
// would otherwise end the window while it is in use.
void VideoVerdictHold::close(std::shared_ptr<Window> window) {
    window->closed = true;
    window->quietTimer.reset();
    window->windowTimer.reset();
    if (open_ == window)
        open_.reset();
    if (judged_ == window)
        judged_.reset();
}

// Ends a window whose file has been replaced. Its lines are still handed over, marked as
// superseded, so the receiver gets an answer for each group.
void VideoVerdictHold::drop(std::shared_ptr<Window> window) {
    if (window->closed)
        return;
    close(window);
    VideoVerdictSettlement settlement;
    settlement.file = window->file;
    for (const Window::Group& group : window->groups)
        settlement.verdicts.push_back(
            {VideoVerdictFate::superseded(), group.lines, group.errorMark, false});
    inputs_.onVerdicts(std::move(settlement));
    notify();
}

void VideoVerdictHold::release(qint64 file, const QString& reason, bool nothingPlays) {
    // Copied first, since close() resets the members. The window being judged is the older one, so
    // its lines go out before those still collecting. A callback may close the second window,
    // which the check in the loop notices.
    const std::shared_ptr<Window> windows[] = {judged_, open_};
    for (const std::shared_ptr<Window>& window : windows) {
        if (!window || window->closed || window->file != file || !inputs_.isCurrent(file))
            continue;
        close(window);
        VideoVerdictSettlement settlement;
        settlement.file = file;
        for (const Window::Group& group : window->groups)
            settlement.verdicts.push_back({VideoVerdictFate::publish(reason, false, nothingPlays),
                                           group.lines, group.errorMark, false});
        inputs_.onVerdicts(std::move(settlement));
    }
    notify();
}

// Reports changes only. The new value is stored before the callback, so a nested call finds it up
// to date and does not report it again.
void VideoVerdictHold::notify() {
    const bool now = holding();
    if (now == lastHolding_)
        return;
    lastHolding_ = now;
    if (inputs_.holdingChanged)
        inputs_.holdingChanged();
}

// Gives up without reporting: neither onVerdicts nor holdingChanged is called for the windows
// thrown away here.
void VideoVerdictHold::dispose() {
    disposed_ = true;
    const std::shared_ptr<Window> windows[] = {open_, judged_};
    for (const std::shared_ptr<Window>& window : windows) {
        if (window) {
            window->closed = true;
            window->quietTimer.reset();
            window->windowTimer.reset();
        }
    }
    open_.reset();
    judged_.reset();
}

// Held by the gate and by each waiting coroutine, so a waiter resumed after the gate's end can
// still read gone.
struct UndecodableVideoGate::Shared {
    std::optional<SharedFuture<void>::Promise> wake;
    bool gone = false;

    void wakeUp() {
        // The promise is moved out before it is completed. A waiter that resumes at once and has
        // to wait again then creates a new promise and does not await the finished one.
        if (std::optional<SharedFuture<void>::Promise> taken = std::exchange(wake, std::nullopt))
            taken->complete();
    }
};

UndecodableVideoGate::UndecodableVideoGate(Inputs inputs)
    : shared_(std::make_shared<Shared>()), inputs_(std::move(inputs)) {
    inputs_.timers = orQtTimers(std::move(inputs_.timers));
}

UndecodableVideoGate::~UndecodableVideoGate() {
    // gone has to be set before the wake-up, so that the resumed waiters see it and leave the
    // gate's members alone.
    shared_->gone = true;
    shared_->wakeUp();
}

// Waits as long as a judgement is running for a file still wanted, and returns without suspending
// when none is. fileGone also covers a destroyed gate and a caller that no longer wants the
// answer.
QCoro::Task<UndecodableJudgement> UndecodableVideoGate::judge(qint64 file,
                                                            std::function<bool()> stillWanted) {
    const std::shared_ptr<Shared> shared = shared_;
    const auto wanted = [&] {
        // The order matters: gone is tested first, and only if it is false may inputs_ be touched,
        // as it belongs to the gate.
        return !shared->gone && inputs_.isCurrent(file) && (!stillWanted || stillWanted());
    };
    if (wanted() && inputs_.judging()) {
        // Shared with the timer's callback, so the callback needs nothing from this coroutine's
        // frame.
        auto expired = std::make_shared<bool>(false);
        const std::shared_ptr<void> expiry = inputs_.timers(kLimit, [shared, expired] {
            *expired = true;
            shared->wakeUp();
        });
        // A wake-up only says that something may have changed, so every condition is tested again
        // and the wait goes on if the judgement still runs.
        while (wanted() && inputs_.judging() && !*expired) {
            // Callers waiting at the same time share one promise, and a single wake-up resumes
            // them all.
            if (!shared->wake)
                shared->wake.emplace();
            // A copy of the future is awaited, because wakeUp() empties wake before completing it.
            const SharedFuture<void> woken = shared->wake->future();
            co_await woken;
        }
    }
    // After the limit the answer is whatever stands confirmed so far, so a judgement that is still
    // open counts as "decodes".
    if (wanted())
        co_return inputs_.confirmed() ? UndecodableJudgement::undecodable
                                      : UndecodableJudgement::decodes;
    co_return UndecodableJudgement::fileGone;
}

// Has to be called when the judging state, the confirmed verdict or the current file changes.
// Without it a waiter sleeps until the limit.
void UndecodableVideoGate::recheck() {
    shared_->wakeUp();
}

} // namespace kestro
