/*
 * Turns group and channel names into two comparable forms, kept in tables that share the groups'
 * indexes, then answers a query by walking groups and tables side by side.
 */
#include "presentation/pages/live/live_channel_search.h"

#include <utility>

#include "domain/live/channel_name_normalizer.h"

namespace kestro {

LiveChannelSearch::LiveChannelSearch(LiveChannelGroupList groups) : groups_(std::move(groups)) {
    groupNames_.reserve(groups_->size());
    channelNames_.reserve(groups_->size());
    for (const LiveChannelGroup& group : *groups_) {
        groupNames_.push_back(namesOf(group.name));
        std::vector<Names>& channels = channelNames_.emplace_back();
        channels.reserve(group.channels.size());
        for (const LiveChannel& channel : group.channels)
            channels.push_back(namesOf(channel.name));
    }
}

LiveChannelSearch::Names LiveChannelSearch::namesOf(const QString& name) {
    return {name.toLower(), ChannelNameNormalizer::key(name)};
}

bool LiveChannelSearch::matches(const Names& names, const QString& q, const QString& qKey) {
    // Any text contains the empty string, so a query whose key comes out empty must skip the key
    // test, or it would hit everything.
    return names.lower.contains(q) || (!qKey.isEmpty() && names.key.contains(qKey));
}

std::vector<LiveChannelHit> LiveChannelSearch::find(const QString& query) const {
    std::vector<LiveChannelHit> hits;
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return hits;
    const QString qKey = ChannelNameNormalizer::key(q);
    for (size_t g = 0; g < groups_->size(); ++g) {
        const LiveChannelGroup& group = (*groups_)[g];
        const bool groupMatches = matches(groupNames_[g], q, qKey);
        const std::vector<Names>& names = channelNames_[g];
        for (size_t c = 0; c < group.channels.size(); ++c) {
            // A group match short-circuits the channel test. The indexes g and c fit both groups_
            // and the name tables because the constructor filled them in the same order.
            if (groupMatches || matches(names[c], q, qKey))
                hits.push_back({int(g), int(c), group.name, &group.channels[c]});
        }
    }
    return hits;
}

} // namespace kestro
