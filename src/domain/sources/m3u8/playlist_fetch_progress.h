#pragma once

#include <QString>
#include <optional>

namespace kestro {

// How far a playlist download has come; what the live open loader shows while it waits.
struct PlaylistFetchProgress {
    qint64 received = 0;
    // Absent while the size is unknown.
    std::optional<qint64> total;
    bool done = false;

    // A receive callback's figures; a total below 1 means the size is unknown.
    static PlaylistFetchProgress receiving(qint64 received, qint64 total);

    // "PlaylistFetchProgress(received/total)", with "?" for an unknown total and ", done"
    // once done.
    QString toString() const;

    bool operator==(const PlaylistFetchProgress&) const = default;
};

} // namespace kestro
