/*
 * Turns settled decoder verdicts and no-picture reports into a list of effects; nothing here
 * touches the session itself, the caller carries the effects out. The only state kept between
 * calls is two optional reports: pending_ waits for a verdict, agreed_ is set aside because the
 * video is already known to be undecodable. settle moves a report from pending_ to an effect or to
 * agreed_, and withdraw hands agreed_ back for a recheck. The free functions at the end decide
 * from engine readings whether such a report still holds.
 */
#include "domain/player/video_verdict_applier.h"

#include "domain/player/engine_load_report.h"

namespace kestro {

namespace {

using Kind = VideoVerdictFate::Kind;

// Gives an answer only when "mediacodec" was requested. An active hardware decoder is tested
// before the output's state, so it wins even while voConfigured reads "no".
HwdecState classify(const HwdecReading& reading) {
    const QString requested = reading.requested.trimmed();
    const QString current = reading.current.trimmed();
    if (requested != u"mediacodec")
        return HwdecState::unknown;
    if (current == u"mediacodec")
        return HwdecState::hardware;
    if (reading.voConfigured.trimmed() == u"no")
        return HwdecState::softwareFallback;
    return HwdecState::unknown;
}

} // namespace

// Walks the verdicts first and decides about the waiting report afterwards, since a single
// nothing-plays verdict in the settlement makes that report pointless.
VideoVerdictEffects VideoVerdictApplier::settle(const VideoVerdictSettlement& settlement,
                                                bool errorShowing, qint64 errorSerial,
                                                const std::function<bool(qint64)>& isCurrent,
                                                const std::optional<VideoUndecodable>& standing,
                                                bool holding) {
    VideoVerdictEffects effects;
    bool nothingPlays = false;
    for (const SettledVerdict& settled : settlement.verdicts) {
        const QString lines = quotedLines(settled.lines);
        const QString text = settled.toString();
        switch (settled.fate.kind) {
        case Kind::nothingPlays:
            effects.logLines.emplace_back(true, text + QStringLiteral(": ") + lines);
            // Relies on a nothingPlays fate carrying a verdict. With several such fates in one
            // settlement, the last one is kept.
            effects.silentPicture = SilentPicture{settlement.file, settled.lines,
                                                  *settled.fate.verdict};
            nothingPlays = true;
            break;
        case Kind::undecodable:
            effects.logLines.emplace_back(
                true, QStringLiteral("no decoder for the video: ") + text + QStringLiteral(": ") +
                          lines);
            effects.streamOnlyLines << settled.lines;
            break;
        case Kind::recovered:
            effects.logLines.emplace_back(false, text + QStringLiteral(": not reported: ") + lines);
            break;
        case Kind::superseded:
            effects.logLines.emplace_back(false, QStringLiteral("dropped ") + lines +
                                                     QStringLiteral(": its file is gone"));
            break;
        case Kind::publish:
            // Tested before nothingPlays, so a covered group neither publishes its lines nor drops
            // the no-picture reports.
            if (settled.covered) {
                effects.logLines.emplace_back(false,
                                              text + QStringLiteral(": not published: ") + lines);
                effects.streamOnlyLines << settled.lines;
            } else if (settled.fate.nothingPlays) {
                effects.logLines.emplace_back(false, text + QStringLiteral(": ") + lines);
                effects.publishLines << settled.lines;
                // Lines published this way skip the check for a newer error below.
                nothingPlays = true;
            } else if (settled.errorMark == errorSerial || !errorShowing) {
                effects.logLines.emplace_back(false, text + QStringLiteral(": ") + lines);
                effects.publishLines << settled.lines;
            } else {
                effects.logLines.emplace_back(
                    false,
                    text + QStringLiteral(": a newer error is showing, not overwriting it: ") +
                        lines);
                effects.streamOnlyLines << settled.lines;
            }
            break;
        }
    }

    // Clears both reports even while another verdict is held.
    if (nothingPlays) {
        if (pending_ || agreed_)
            effects.logLines.emplace_back(
                false, QStringLiteral("no-picture hint dropped: nothing plays any more"));
        pending_.reset();
        agreed_.reset();
    } else if (!holding) {
        // Taken out whatever follows, so a report for a file that is no longer current is
        // discarded here. While holding is true this branch is skipped and the report keeps
        // waiting.
        const std::optional<NoPictureReport> report = std::exchange(pending_, std::nullopt);
        if (report && isCurrent(report->file)) {
            if (!settlement.undecodable && !standing)
                effects.noPictureOutput = report->output;
            else
                agreed_ = report;
        }
    }
    // A verdict equal to the standing one yields no effect, so the same notice is not raised
    // twice.
    if (settlement.undecodable && settlement.undecodable != standing)
        effects.undecodable = settlement.undecodable;
    return effects;
}

// Empties agreed_, so a second call asks for no recheck. The report is returned for checking again
// rather than applied, because frames have arrived since it was made.
VideoVerdictEffects VideoVerdictApplier::withdraw(const std::function<bool(qint64)>& isCurrent) {
    VideoVerdictEffects effects;
    const std::optional<NoPictureReport> agreed = std::exchange(agreed_, std::nullopt);
    if (agreed && isCurrent(agreed->file))
        effects.recheck = agreed;
    effects.clearUndecodable = true;
    effects.logLines.emplace_back(
        false, QStringLiteral("frames arrived: the video decodes after all, notice withdrawn"));
    return effects;
}

// A standing verdict takes precedence over a held one. The file is stored unchecked; settle and
// withdraw test it with isCurrent when they use the report. A newer report replaces an older one
// in the same slot.
VideoVerdictEffects
VideoVerdictApplier::reportNoPicture(NoPictureOutput output, qint64 file, bool holding,
                                     const std::optional<VideoUndecodable>& standing) {
    VideoVerdictEffects effects;
    if (!standing && holding) {
        pending_ = NoPictureReport{file, output};
        effects.logLines.emplace_back(false, QStringLiteral("no-picture check (") +
                                                 toString(output) +
                                                 QStringLiteral(") waits for the decoder verdict"));
    } else if (!standing) {
        effects.noPictureOutput = output;
    } else {
        agreed_ = NoPictureReport{file, output};
        effects.logLines.emplace_back(false, QStringLiteral("no-picture check (") +
                                                 toString(output) +
                                                 QStringLiteral(") agrees: no decoder for the video"));
    }
    return effects;
}

void VideoVerdictApplier::fileChanged() {
    pending_.reset();
    agreed_.reset();
}

// The first conclusive answer ends the scan. Fallback, unknown, fallback gives unknown because the
// middle reading resets the run; fallback, hardware gives hardware; fallback, fallback, hardware
// gives softwareFallback, as the third is never looked at.
HwdecState classifyHwdecReadings(const std::vector<HwdecReading>& readings) {
    bool previousFallback = false;
    for (const HwdecReading& reading : readings) {
        const HwdecState state = classify(reading);
        if (state == HwdecState::hardware)
            return HwdecState::hardware;
        if (state == HwdecState::softwareFallback) {
            if (previousFallback)
                return HwdecState::softwareFallback;
            previousFallback = true;
        } else {
            previousFallback = false;
        }
    }
    return HwdecState::unknown;
}

QStringList noPictureRecheckKeys() {
    return {QStringLiteral("hwdec"), QStringLiteral("hwdec-current"),
            QStringLiteral("vo-configured"), QStringLiteral("vid"), QStringLiteral("track-list")};
}

// With "vid" at "1" and "vo-configured" at "no" the state becomes "pending", which classify does
// not count as a fallback. For the plane, then, only a deselected video track can.
HwdecReading planeHwdecReadingOf(const MpvPropertyTexts& texts) {
    const QString configured = texts.value(QStringLiteral("vo-configured")).trimmed();
    HwdecReading reading{texts.value(QStringLiteral("hwdec-current")),
                         texts.value(QStringLiteral("hwdec")), configured};
    if (texts.value(QStringLiteral("vid")).trimmed() == u"no")
        reading.voConfigured = QStringLiteral("no");
    else if (configured == u"no")
        reading.voConfigured = QStringLiteral("pending");
    return reading;
}

// Needs at least two readings to answer true, since one fallback alone is not enough; an empty
// list answers false.
bool noPictureStillStands(const std::vector<MpvPropertyTexts>& readings, bool forVideoPlane) {
    std::vector<HwdecReading> hwdec;
    for (const MpvPropertyTexts& reading : readings) {
        if (forVideoPlane) {
            hwdec.push_back(planeHwdecReadingOf(reading));
            continue;
        }
        // One reading without real video settles it, whatever the earlier readings said. The
        // plane's path never makes this test.
        if (!trackListHasRealVideo(reading.value(QStringLiteral("track-list"))))
            return false;
        const QString configured = reading.value(QStringLiteral("vo-configured")).trimmed();
        // Unlike for the plane, an unconfigured output counts as not shown here, just as "vid" at
        // "no" does.
        const bool shown =
            configured != u"no" && reading.value(QStringLiteral("vid")).trimmed() != u"no";
        hwdec.push_back({reading.value(QStringLiteral("hwdec-current")),
                         reading.value(QStringLiteral("hwdec")),
                         shown ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    return classifyHwdecReadings(hwdec) == HwdecState::softwareFallback;
}

} // namespace kestro
