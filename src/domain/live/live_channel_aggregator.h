#pragma once

#include <QList>
#include <QStringList>
#include <vector>

#include "domain/epg/live_open.h"
#include "domain/sources/m3u8/m3u8_playlist.h"

namespace kestro {

// Turns a playlist's flat entries into channels with several lines: inside one group, the
// entries whose names share a merge key (ChannelNameNormalizer) become one channel, each
// distinct URL one line.
class LiveChannelAggregator {
public:
    // The groups in the order of `groups`, each with its channels in order of first appearance;
    // a group without channels is left out. Pure; one pass over the channels.
    static std::vector<LiveChannelGroup> aggregate(const QStringList& groups,
                                                   const QList<M3u8Channel>& channels);
};

} // namespace kestro
