/*
 * Routes the engine's error lines: each is offered to the fallback hold first, then, if it is a
 * decoder verdict, perhaps to the verdict hold, and is published when neither keeps it. Verdict
 * lines are also remembered for one file at a time, so that pictureVerdictOf can answer later.
 * Lines the fallback hold lets go come back through released, which either publishes them or
 * collects them for the offer in progress.
 */
#include "domain/player/decoder_error_router.h"

namespace kestro {

namespace {
const QString kNothingToHoldNoSound = QStringLiteral("the file has no sound: nothing to hold for");
const QString kNothingToHoldUnreadable =
    QStringLiteral("mpv cannot be read here: nothing to hold for");
} // namespace

// The release callback captures `this`, so the router must stay at its address for as long as the
// fallback hold may call it.
DecoderErrorRouter::DecoderErrorRouter(Inputs inputs)
    : inputs_(std::move(inputs)),
      fallback_(DecoderFallbackHold::Inputs{
          inputs_.isCurrent, inputs_.fallbackOutcome,
          [this](const QStringList& lines) { released(lines); }, inputs_.timers}),
      verdicts_(VideoVerdictHold::Inputs{inputs_.isCurrent, inputs_.onVerdicts,
                                         inputs_.holdingChanged, inputs_.readFacts,
                                         inputs_.framesSeen, inputs_.videoCodecs,
                                         inputs_.videoTrackId, inputs_.standing,
                                         inputs_.timers}) {}

void DecoderErrorRouter::offer(const QString& line, qint64 file) {
    const bool verdict = isDecoderVerdictLine(line);
    if (verdict) {
        // A verdict for another file drops the remembered lines, so the list never mixes two
        // files.
        if (verdictFile_ != file) {
            verdictFile_ = file;
            verdictLines_.clear();
        }
        verdictLines_ << line;
    }
    // Set before the offer, because the fallback hold may release earlier lines during that call;
    // they are then gathered to travel with this verdict. The reset afterwards lets later releases
    // publish directly again.
    if (verdict)
        releaseBuffer_.emplace();
    const bool consumed = fallback_.offer(line, file);
    QStringList buffered = releaseBuffer_.value_or(QStringList());
    releaseBuffer_.reset();
    if (consumed)
        return;
    if (verdict) {
        const bool noSound = inputs_.fileHasNoSound();
        const bool framesSeen = inputs_.framesSeen();
        const bool readable = inputs_.engineReadable();
        // With neither sound nor a decoded frame there is nothing to wait for, so a verdict on the
        // picture is settled at once instead of being held.
        if (noSound && !framesSeen) {
            if (readable) {
                if (const std::optional<VideoUndecodable> picture =
                        pictureOfVerdict(line, inputs_.videoCodecs(), std::nullopt)) {
                    verdicts_.release(file, kNothingToHoldNoSound, true);
                    QStringList lines = buffered;
                    lines << line;
                    VideoVerdictSettlement settlement;
                    settlement.file = file;
                    settlement.verdicts.push_back(
                        {VideoVerdictFate::nothingPlaysWith(*picture,
                                                            QStringLiteral("the file has no sound")),
                         lines, inputs_.errorSerial(), false});
                    inputs_.onVerdicts(std::move(settlement));
                    return;
                }
            }
            verdicts_.release(file, kNothingToHoldNoSound, true);
        } else if (readable) {
            // Once the verdict hold takes the line, the gathered lines go with it and nothing is
            // published here.
            if (verdicts_.offer(line, buffered, file, inputs_.errorSerial()))
                return;
        } else {
            verdicts_.release(file, noSound ? kNothingToHoldNoSound : kNothingToHoldUnreadable,
                              noSound);
        }
    }
    // Released lines are older than this one, so they go out first.
    for (const QString& earlier : buffered)
        inputs_.publish(earlier);
    inputs_.publish(line);
}

void DecoderErrorRouter::released(const QStringList& lines) {
    if (releaseBuffer_) {
        *releaseBuffer_ << lines;
        return;
    }
    for (const QString& line : lines)
        inputs_.publish(line);
}

bool DecoderErrorRouter::hasVerdictFor(qint64 file) const {
    return verdictFile_ == file && !verdictLines_.isEmpty();
}

std::optional<VideoUndecodable>
DecoderErrorRouter::pictureVerdictOf(qint64 file, const std::optional<VideoUndecodable>& standing) {
    if (verdictFile_ != file)
        return std::nullopt;
    const QSet<QString> codecs = inputs_.videoCodecs();
    // Newest first: the latest line that yields a picture verdict wins, judged against the video
    // codecs known at the time of this call.
    for (auto line = verdictLines_.crbegin(); line != verdictLines_.crend(); ++line) {
        if (std::optional<VideoUndecodable> picture = pictureOfVerdict(*line, codecs, standing))
            return picture;
    }
    return std::nullopt;
}

void DecoderErrorRouter::dispose() {
    fallback_.dispose();
    verdicts_.dispose();
}

} // namespace kestro
