/*
 * Polls mpv's properties after a file opens and tells a lost hardware video chain from one that
 * works or is still coming up. run() adds a reading for each answer whose tracks are loaded and
 * has the whole list classified again each time. Only a software fallback yields a loss; the other
 * endings give none.
 */
#include "domain/player/video_chain_loss.h"

#include "domain/player/engine_load_report.h"
#include "toolkit/async/delay.h"
#include "toolkit/clock.h"

namespace kestro {

QString describeHwdecReading(const HwdecReading& reading) {
    return QStringLiteral("current=%1 requested=%2 vo=%3")
        .arg(reading.current, reading.requested, reading.voConfigured);
}

VideoChainLossCheck::VideoChainLossCheck(Read read, std::function<bool()> isCurrent,
                                         CancellableTimerStarter timers,
                                         std::chrono::milliseconds firstDelay,
                                         std::chrono::milliseconds step,
                                         std::chrono::milliseconds budget)
    : read_(std::move(read)), isCurrent_(std::move(isCurrent)), timers_(std::move(timers)),
      firstDelay_(firstDelay), step_(step), budget_(budget) {}

QCoro::Task<std::optional<VideoChainLoss>> VideoChainLossCheck::run() {
    QCoro::Task<> waiting = delay(firstDelay_, timers_);
    co_await std::move(waiting);
    // The budget starts after the first delay and is checked only at the top of a round, so a read
    // or step begun in time still runs to its end. With the default step, eight counted attempts
    // take about 8 × 400 ms = 3.2 s plus the reads.
    const auto started = Clock::instance().monotonic();
    std::vector<HwdecReading> readings;
    int attempts = 0;
    std::optional<QString> seenPath;
    const QStringList names{QStringLiteral("hwdec"),        QStringLiteral("hwdec-current"),
                            QStringLiteral("vo-configured"), QStringLiteral("vid"),
                            QStringLiteral("track-list"),    QStringLiteral("path")};
    while (attempts < 8 && Clock::instance().monotonic() - started < budget_) {
        if (!isCurrent_())
            co_return std::nullopt;
        QCoro::Task<std::optional<MpvPropertyTexts>> reading = read_(names);
        const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
        // The file may have changed while the read was awaited, and the answer would then describe
        // another one.
        if (!isCurrent_())
            co_return std::nullopt;
        if (!answer) {
            ++attempts;
        } else {
            QString path = answer->value(QStringLiteral("path")).trimmed();
            // A different path ends the check, while an empty one counts as no news and borrows
            // the last path seen.
            if (seenPath && !path.isEmpty() && path != *seenPath)
                co_return std::nullopt;
            if (seenPath && path.isEmpty())
                path = *seenPath;
            const QString trackList = answer->value(QStringLiteral("track-list"));
            if (trackListLoaded(trackList) && !path.isEmpty()) {
                if (!trackListHasRealVideo(trackList))
                    co_return std::nullopt;
                const HwdecReading next = planeHwdecReadingOf(*answer);
                readings.push_back(next);
                switch (classifyHwdecReadings(readings)) {
                case HwdecState::hardware:
                    co_return std::nullopt;
                case HwdecState::softwareFallback:
                    co_return VideoChainLoss{path, videoTrackDisplaySize(trackList), next};
                case HwdecState::unknown:
                    // A pending output isn't counted as an attempt, and neither is a track list
                    // that hasn't loaded; the time budget bounds those rounds.
                    if (next.voConfigured != u"pending")
                        ++attempts;
                    break;
                }
            }
            if (!path.isEmpty())
                seenPath = path;
        }
        QCoro::Task<> stepping = delay(step_, timers_);
        co_await std::move(stepping);
    }
    co_return std::nullopt;
}

} // namespace kestro
