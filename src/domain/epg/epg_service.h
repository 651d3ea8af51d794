#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kestro {

// A playlist channel as the guide indexes it.
struct GuideChannel {
    QString name;
    std::optional<QString> tvgId; // absent or empty when the playlist has none
    bool operator==(const GuideChannel&) const = default;
};

// The programme-guide service (now and next of live channels), as the registry holds it.
class EpgService {
public:
    virtual ~EpgService() = default;
    // Clears its caches and closes its client; the registry calls it when the entry goes.
    virtual void dispose() = 0;
    // Indexes the guide at `epgUrl` for these channels only; returns at once. Ignored after
    // dispose or for an empty URL.
    virtual void registerChannels(const QString& epgUrl, std::vector<GuideChannel> channels) = 0;
};

} // namespace kestro
