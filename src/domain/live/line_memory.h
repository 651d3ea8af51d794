#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/live/failover/live_failover_policy.h"
#include "toolkit/timestamp.h"

namespace kestro {

class PreferencesStore;

struct LineMemoryEntry {
    QString url;
    Timestamp savedAt; // millisecond precision
    bool manual = false;

    bool operator==(const LineMemoryEntry&) const = default;
    // "LineMemoryEntry(http://…, 2024-01-15T10:00:00.000000, manual: true)".
    QString toString() const;
};

// Remembers per channel of one IPTV source which line last worked, so that the next tune starts
// on it. Lines picked by hand never go stale; lines the failover found stable are ignored after
// a day. One JSON text per source in the preferences, its "lines" object in order of last
// remembering (oldest first, at most 200): every operation reads it afresh.
class LiveLineMemory {
public:
    using WallClock = std::function<Timestamp()>;

    LiveLineMemory(PreferencesStore& store, QString sourceId, WallClock now,
                   const LiveFailoverPolicy& policy = kLiveFailoverPolicy);

    // The channel's remembered line when it is still one of `lines` (and not a stale automatic
    // entry).
    std::optional<QString> recall(const QString& channelName, const QStringList& lines) const;
    QCoro::Task<> remember(QString channelName, bool manual, QString url, QStringList lines);
    QCoro::Task<> forget(QString channelName);
    // The stored entry, whatever its age.
    std::optional<LineMemoryEntry> entryFor(const QString& channelName) const;
    // Moves an earlier version's one line index per source into the channel's entry, once.
    QCoro::Task<> migrateLegacy(QString channelName, QStringList lines);

private:
    using Entries = std::vector<std::pair<QString, LineMemoryEntry>>;
    Entries read() const;
    QCoro::Task<> write(Entries entries);
    void store(Entries& entries, const QString& channelName, LineMemoryEntry entry) const;

    PreferencesStore* store_;
    QString sourceId_;
    WallClock now_;
    const LiveFailoverPolicy* policy_;
};

// What reconciling needs of a playlist: the channels' names, groups and line URLs.
struct ReconcileChannel {
    QString name;
    QString group;
    QStringList lineUrls;
};
struct ReconcileGroup {
    QString name;
    std::vector<ReconcileChannel> channels;
};

struct LivePlaylistReconciliation {
    int groupIndex = 0;
    int channelIndex = 0; // in the flat list of all channels, in group order
    int lineIndex = 0;
    bool found = false;
    bool lineKept = false;
    bool operator==(const LivePlaylistReconciliation&) const = default;
};

// Keeps the viewer on the same channel and line when the playlist is reloaded while watching.
class LivePlaylistReconciler {
public:
    static LivePlaylistReconciliation reconcile(const std::optional<ReconcileChannel>& current,
                                                int currentLineIndex,
                                                const std::vector<ReconcileGroup>& groups,
                                                int currentFlatIndex);
};

} // namespace kestro
