/*
 * Decides when headless thumbnail work may run and records how it went. The wiring feeds a run
 * gate from player and window signals until the returned undo is called. A separate decision
 * combines a remote verdict with fixed local inputs and records the result. The statistics group
 * outcomes and durations by source kind, and log a summary at a fixed interval of records.
 */
#include "domain/thumbnail/thumbnail_gates.h"

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "domain/player/player_notifier.h"
#include "domain/player/foreground_tracker.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/thumbnail/thumbnail_run_gate.h"

namespace kestro {

namespace {

const QString kMpvBackendLabel = QStringLiteral("mpv");

} // namespace

std::function<void()> wireThumbnailGate(ThumbnailRunGate& gate, PlayerNotifier& player,
                                        QWindow* window) {
    // Owns every connection and the foreground tracker: deleting it is the undo.
    auto* context = new QObject();
    // Guarded pointers, because the gate or the player may be destroyed before the undo runs; the
    // callbacks then do nothing.
    QPointer<ThumbnailRunGate> target = &gate;
    QPointer<PlayerNotifier> source = &player;
    // Shared by both callbacks: a state change updates it, while an engagement change reuses the
    // last value.
    auto hasMedia = std::make_shared<bool>(false);
    const auto playbackActive = [target, source, hasMedia] {
        // Either condition is enough: a non-empty media URL, or a player that is engaged before
        // any URL is set.
        if (target && source)
            target->setPlaybackActive(*hasMedia || source->isEngagedNow());
    };
    const auto onState = [hasMedia, source, playbackActive] {
        if (!source)
            return;
        const std::optional<QString>& url = source->state().currentMediaUrl;
        *hasMedia = url.has_value() && !url->isEmpty();
        playbackActive();
    };
    // Signals report later changes only, so the present state is passed on once here; the
    // foreground state gets the same below.
    onState();
    QObject::connect(&player, &PlayerNotifier::changed, context, onState);
    QObject::connect(&player, &PlayerNotifier::engagementChanges, context, playbackActive);
    auto* foreground = new ForegroundTracker(
        [target](bool active) {
            if (target)
                target->setForeground(active);
        },
        window, context);
    gate.setForeground(foreground->active());
    // Call it at most once: the captured pointer is not cleared after the delete.
    return [context] { delete context; };
}

FlagDecision HeadlessThumbsGate::decide(RemoteVerdictSource remoteVerdict) {
    // A source passed in replaces the runtime's verdict, but the decision is recorded in the
    // runtime either way.
    const RemoteVerdict verdict =
        remoteVerdict ? remoteVerdict()
                      : RemoteFlagsRuntime::instance().verdictFor(RemoteFlag::headlessThumbs);
    const FlagDecision decision = decideFlag(true, verdict, true);
    RemoteFlagsRuntime::instance().record(RemoteFlag::headlessThumbs, decision);
    return decision;
}

ThumbnailStats& ThumbnailStats::instance() {
    static ThumbnailStats stats;
    return stats;
}

const ThumbnailStats::Bucket* ThumbnailStats::find(const QString& key) const {
    // The pointer returned leads into the vector, so it holds only until a new bucket is added or
    // reset() runs.
    const auto found = std::find_if(buckets_.begin(), buckets_.end(),
                                    [&](const Bucket& b) { return b.key == key; });
    return found == buckets_.end() ? nullptr : &*found;
}

void ThumbnailStats::record(std::int64_t elapsedMs, const QString& outcome,
                            const QString& sourceKind, bool success) {
    // For the source kind "smb" the key is "mpv/smb".
    const QString key = kMpvBackendLabel + QLatin1Char('/') + sourceKind;
    auto found = std::find_if(buckets_.begin(), buckets_.end(),
                              [&](const Bucket& b) { return b.key == key; });
    if (found == buckets_.end()) {
        buckets_.push_back(Bucket{key});
        // push_back may move the storage, so the iterator is taken afresh.
        found = buckets_.end() - 1;
    }
    Bucket& bucket = *found;
    ++bucket.records;
    // Redacted before it becomes a label, so the raw text is neither kept nor logged. Outcomes
    // that redact to the same text share one count.
    const QString label = redactFreeText(outcome);
    auto counted = std::find_if(bucket.outcomes.begin(), bucket.outcomes.end(),
                                [&](const auto& entry) { return entry.first == label; });
    if (counted == bucket.outcomes.end())
        bucket.outcomes.emplace_back(label, 1);
    else
        ++counted->second;
    // Failures count as records but add no duration, so the percentiles describe successes. At
    // kSampleCap the oldest sample makes room for the new one.
    if (success) {
        ++bucket.successes;
        if (bucket.samples.size() >= kSampleCap)
            bucket.samples.erase(bucket.samples.begin());
        bucket.samples.push_back(elapsedMs);
    }
    // Counts records across all buckets together, not per bucket.
    if (++sinceLog_ >= kLogInterval) {
        sinceLog_ = 0;
        FileLogService::instance().info(QStringLiteral("ThumbnailStats"), describe());
    }
}

std::optional<std::int64_t> ThumbnailStats::percentileMs(const QString& backend,
                                                         const QString& sourceKind,
                                                         double percent) const {
    const Bucket* bucket = find(backend.trimmed().toLower() + QLatin1Char('/') + sourceKind);
    if (!bucket || bucket->samples.empty())
        return std::nullopt;
    std::vector<std::int64_t> sorted = bucket->samples;
    std::sort(sorted.begin(), sorted.end());
    const auto count = static_cast<std::int64_t>(sorted.size());
    // Nearest rank, counted from 1. With 10 samples, 95 percent gives ceil(9.5) = 10, the largest,
    // and 50 percent gives 5, which is index 4. The clamp keeps 0 percent at the first sample and
    // values above 100 at the last.
    const std::int64_t rank =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(percent / 100.0 * double(count))),
                                 1, count);
    return sorted[static_cast<std::size_t>(rank - 1)];
}

QString ThumbnailStats::describe() const {
    QStringList lines;
    for (const Bucket& bucket : buckets_) {
        // Cut at the first slash, which belongs to the key since the backend label has none; a
        // slash within the source kind survives.
        const qsizetype slash = bucket.key.indexOf(QLatin1Char('/'));
        const QString backend = bucket.key.left(slash).trimmed().toLower();
        const QString kind = bucket.key.mid(slash + 1);
        const auto percentile = [&](double p) {
            const std::optional<std::int64_t> ms = percentileMs(backend, kind, p);
            return ms ? QString::number(*ms) : QStringLiteral("-");
        };
        // Rounded to a whole number: 2 successes in 3 records give 67.
        const long percent =
            bucket.records == 0 ? 0 : std::lround(bucket.successes * 100.0 / bucket.records);
        // Sorts a copy, so the bucket keeps its order of first arrival; the stable sort shows
        // equal counts in that order.
        std::vector<std::pair<QString, int>> outcomes = bucket.outcomes;
        std::stable_sort(outcomes.begin(), outcomes.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList counts;
        for (const auto& [label, count] : outcomes)
            counts << label + QLatin1Char('=') + QString::number(count);
        // The last three texts go in through a single arg call, so a "%1" inside an outcome label
        // is not taken for a placeholder.
        lines << QStringLiteral("%1 n=%2 ok=%3 (%4%) p50=%5ms p95=%6ms [%7]")
                     .arg(bucket.key)
                     .arg(bucket.records)
                     .arg(bucket.successes)
                     .arg(percent)
                     .arg(percentile(50), percentile(95), counts.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

void ThumbnailStats::reset() {
    buckets_.clear();
    sinceLog_ = 0;
}

} // namespace kestro
