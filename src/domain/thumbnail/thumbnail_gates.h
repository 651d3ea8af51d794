#pragma once

#include <QString>
#include <QWindow>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "domain/remote_flags/flag_catalogue.h"

namespace kestro {

class PlayerNotifier;
class ThumbnailRunGate;

// Connects the gate to the main player (closed while it holds media, is engaged or opening) and
// to the app lifecycle (open while resumed or inactive and the main window neither hidden nor
// minimised: X11 keeps a minimised app Active). Answers the undo.
std::function<void()> wireThumbnailGate(ThumbnailRunGate& gate, PlayerNotifier& player,
                                        QWindow* window = nullptr);

// Whether the headless engine is the thumbnail backend: the remote flag "headless_thumbs",
// compiled default on.
class HeadlessThumbsGate {
public:
    using RemoteVerdictSource = std::function<RemoteVerdict()>;
    // Decides from the verdict (the runtime's when none is given) and records the decision.
    static FlagDecision decide(RemoteVerdictSource remoteVerdict = {});
};

// Outcomes and timings of headless grabs per source kind, for the log every 20 records.
// Process-wide; UI thread only.
class ThumbnailStats {
public:
    static constexpr int kLogInterval = 20;
    static constexpr std::size_t kSampleCap = 200;

    static ThumbnailStats& instance();

    void record(std::int64_t elapsedMs, const QString& outcome, const QString& sourceKind,
                bool success);
    // One line a bucket: "mpv/local n=3 ok=2 (67%) p50=10ms p95=20ms [ok=2 loadFailed=1]".
    QString describe() const;
    std::optional<std::int64_t> percentileMs(const QString& backend, const QString& sourceKind,
                                             double percent) const;
    void reset();

private:
    struct Bucket {
        QString key;
        int records = 0;
        int successes = 0;
        std::vector<std::pair<QString, int>> outcomes; // first-seen order
        std::vector<std::int64_t> samples;             // oldest first
    };
    const Bucket* find(const QString& key) const;

    std::vector<Bucket> buckets_; // creation order
    int sinceLog_ = 0;
};

} // namespace kestro
