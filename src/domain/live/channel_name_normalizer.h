#pragma once

#include <QString>

namespace kestro {

// The merge key of an IPTV channel name: entries whose names differ only in width, case,
// quality suffixes, droppable bracket notes or separators get one key, so that aggregation,
// the programme guide and the channel search treat them as one channel.
class ChannelNameNormalizer {
public:
    // Possibly empty (a blank name). Pure; safe to call from any thread at once.
    static QString key(const QString& name);
};

} // namespace kestro
