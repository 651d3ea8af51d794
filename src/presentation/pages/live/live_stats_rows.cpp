/*
 * Builds a fresh list of translated rows from one snapshot and keeps nothing between calls. The
 * line, stalls and failover rows are present for every tuned snapshot, while the host and cooling
 * rows appear only when there is something to put in them. Durations are cut to whole seconds
 * before any further arithmetic, and line labels are asked of the callback by zero-based index.
 */
#include "presentation/pages/live/live_stats_rows.h"

#include <QStringList>
#include <algorithm>

#include "core/localization/texts.h"
#include "domain/live/live_failover_text.h"

namespace kestro {

namespace {

// The cast drops the fraction, so 9.9 seconds gives 9.
qint64 floorSeconds(LiveDuration duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

std::vector<HudRow> liveStatsRows(const LiveHudSnapshot& snapshot,
                                  const std::function<std::optional<QString>(int)>& lineLabelOf) {
    if (!snapshot.lineIndex)
        return {};
    std::vector<HudRow> rows;
    const int index = *snapshot.lineIndex;

    // The index counts from zero and is shown from one: index 1 of 3 lines reads "2/3", followed
    // by the line's label if it has one.
    QString line = QString::number(index + 1) + u'/' + QString::number(snapshot.lineCount);
    if (const std::optional<QString> label = lineLabelOf(index))
        line += QStringLiteral(" · ") + *label;
    rows.push_back({trId("m3u8.livePlayer.stats.line"), line, false});

    if (snapshot.host)
        rows.push_back({trId("m3u8.livePlayer.stats.host"), *snapshot.host, false});

    const double ratio = snapshot.sample.ratio();
    // The addend keeps a ratio such as 0.29 from showing 28.
    const qint64 percent = qint64(ratio * 100 + 1e-9);
    // Soon after tuning less than a full window has been observed, so the shorter span is shown: a
    // 60 s window with 12.7 s observed gives 12.
    const qint64 seconds =
        std::min(floorSeconds(snapshot.window), floorSeconds(snapshot.sample.observed));
    const QString stalls = trId("m3u8.livePlayer.stats.stallSummary",
                                {QString::number(snapshot.sample.events), QString::number(percent),
                                 QString::number(seconds)});
    // The row's flag compares the exact ratio, not the truncated percentage shown beside it.
    rows.push_back({trId("m3u8.livePlayer.stats.stalls"), stalls,
                    ratio >= kLiveFailoverPolicy.poorRatioWithEvents});

    // Off is tested first, so a manual choice is not mentioned while auto-switch is disabled.
    QString mode = snapshot.autoSwitchSeconds <= 0 ? trId("m3u8.livePlayer.off")
                   : snapshot.manual               ? trId("m3u8.livePlayer.stats.manualPinned")
                                                   : trId("m3u8.livePlayer.stats.auto",
                                                          {QString::number(snapshot.autoSwitchSeconds)});
    if (snapshot.reopenCount)
        mode += trId("m3u8.livePlayer.stats.retry", {QString::number(*snapshot.reopenCount),
                                                     QString::number(snapshot.maxReopens)});
    rows.push_back({trId("m3u8.livePlayer.stats.failover"), mode, false});

    QStringList cooling;
    for (const LiveCoolingEntry& entry : snapshot.cooling) {
        const QString name = liveLineLabel(lineLabelOf(entry.lineIndex), entry.lineIndex);
        const std::optional<LineStatusView> status = lineStatusOf(entry.kind);
        // Rounds up to whole minutes and shows at least one: 61 s gives (61 + 59) / 60 = 2, 60 s
        // gives 1, and 0 s is raised from 0 to 1.
        const qint64 minutes = std::max<qint64>((floorSeconds(entry.remaining) + 59) / 60, 1);
        cooling << trId("m3u8.livePlayer.stats.cooldownEntry",
                        {name, status ? label(*status) : QString(), QString::number(minutes)});
    }
    if (!cooling.isEmpty())
        rows.push_back(
            {trId("m3u8.livePlayer.stats.cooling"), cooling.join(QStringLiteral(" · ")), false});
    return rows;
}

} // namespace kestro
