#pragma once

#include <QString>
#include <vector>

#include "domain/epg/live_open.h"

namespace kestro {

// A channel found by the channel list's search.
struct LiveChannelHit {
    int groupIndex = 0;
    // The channel's position within its group.
    int channelIndex = 0;
    QString groupName;
    // Into the searched groups, which the search keeps.
    const LiveChannel* channel = nullptr;

    bool operator==(const LiveChannelHit&) const = default;
};

// The channel list's search over one playlist's groups. Each group's and channel's lower-cased
// name and name key are made once, when the search is made, so that a keystroke over tens of
// thousands of channels only compares texts.
class LiveChannelSearch {
public:
    explicit LiveChannelSearch(LiveChannelGroupList groups = makeLiveChannelGroupList());

    const LiveChannelGroupList& groups() const { return groups_; }

    // The channels whose name, or whose group's name, holds the trimmed query in any letter
    // case, or whose name key holds the query's key; in playlist order, a matching group with
    // all its channels. No hits for a blank query.
    std::vector<LiveChannelHit> find(const QString& query) const;

private:
    struct Names {
        QString lower;
        QString key;
    };
    static Names namesOf(const QString& name);
    static bool matches(const Names& names, const QString& q, const QString& qKey);

    LiveChannelGroupList groups_;
    std::vector<Names> groupNames_;
    // Per group, per channel.
    std::vector<std::vector<Names>> channelNames_;
};

} // namespace kestro
