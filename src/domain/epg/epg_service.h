#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "domain/epg/epg_programme.h"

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
    // What is on now and next on the channel: from the guide at `guideUrl` when it knows the
    // channel, else from the DIYP endpoints. Never fails; the worst answer is the empty one.
    virtual QCoro::Task<EpgNowNext> nowNext(QString channelName, std::optional<QString> tvgId,
                                            std::optional<QString> guideUrl) = 0;
};

} // namespace kestro
