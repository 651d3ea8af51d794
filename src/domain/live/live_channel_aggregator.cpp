#include "domain/live/live_channel_aggregator.h"

#include <QHash>

#include "domain/live/channel_name_normalizer.h"

namespace kestro {

// Named as well, since a unity build batches this file with others of like helpers.
namespace live_aggregation {
namespace {

// Above this many lines a channel finds a URL by hash instead of by a walk over its lines.
constexpr size_t kLinesWalked = 8;

struct ChannelBuild {
    LiveChannel channel;
    QHash<QString, size_t> lineOfUrl; // filled once the lines outgrow kLinesWalked
};

struct GroupBuild {
    std::vector<ChannelBuild> channels;
    QHash<QString, size_t> channelOfKey;
};

LiveSource* lineOf(ChannelBuild& build, const QString& url) {
    std::vector<LiveSource>& lines = build.channel.sources;
    if (build.lineOfUrl.isEmpty()) {
        for (LiveSource& line : lines)
            if (line.url == url)
                return &line;
        return nullptr;
    }
    const auto found = build.lineOfUrl.constFind(url);
    return found == build.lineOfUrl.constEnd() ? nullptr : &lines[*found];
}

void addLine(ChannelBuild& build, LiveSource line) {
    std::vector<LiveSource>& lines = build.channel.sources;
    lines.push_back(std::move(line));
    if (lines.size() == kLinesWalked + 1) {
        for (size_t i = 0; i < lines.size(); ++i)
            build.lineOfUrl.insert(lines[i].url, i);
    } else if (!build.lineOfUrl.isEmpty()) {
        build.lineOfUrl.insert(lines.back().url, lines.size() - 1);
    }
}

// A second entry for a line's URL: its headers fill in only the names the line lacks, its label
// only a missing one.
void mergeInto(LiveSource& line, const M3u8Channel& entry) {
    if (!entry.headers.isEmpty()) {
        TextMap merged = entry.headers;
        for (const auto& [name, value] : line.headers.entries())
            merged.insert(name, value);
        line.headers = std::move(merged);
    }
    if (!line.label && entry.lineLabel)
        line.label = entry.lineLabel;
}

void add(GroupBuild& group, const M3u8Channel& entry) {
    QString key = ChannelNameNormalizer::key(entry.name);
    if (key.isEmpty())
        key = QStringLiteral("raw:") + entry.name;
    auto slot = group.channelOfKey.find(key);
    if (slot == group.channelOfKey.end()) {
        slot = group.channelOfKey.insert(std::move(key), group.channels.size());
        group.channels.push_back({LiveChannel{entry.name, entry.group, {}, std::nullopt}, {}});
    }
    ChannelBuild& build = group.channels[*slot];
    if (LiveSource* line = lineOf(build, entry.url))
        mergeInto(*line, entry);
    else
        addLine(build, LiveSource{entry.url, entry.lineLabel, entry.headers});
    if (!build.channel.tvgId && entry.tvgId && !entry.tvgId->isEmpty())
        build.channel.tvgId = entry.tvgId;
}

} // namespace
} // namespace live_aggregation

std::vector<LiveChannelGroup> LiveChannelAggregator::aggregate(const QStringList& groups,
                                                               const QList<M3u8Channel>& channels) {
    using live_aggregation::GroupBuild;
    // A group named twice is emitted once, where it is first named.
    QHash<QString, size_t> groupOfName;
    groupOfName.reserve(groups.size());
    for (const QString& name : groups)
        if (!groupOfName.contains(name))
            groupOfName.insert(name, size_t(groupOfName.size()));
    // Each entry's group first, so that every group's maps are made at their size once.
    constexpr size_t kNoGroup = size_t(-1);
    std::vector<size_t> groupOfEntry;
    groupOfEntry.reserve(size_t(channels.size()));
    std::vector<qsizetype> entriesOfGroup(size_t(groupOfName.size()), 0);
    for (const M3u8Channel& entry : channels) {
        const auto found = groupOfName.constFind(entry.group);
        groupOfEntry.push_back(found == groupOfName.constEnd() ? kNoGroup : *found);
        if (found != groupOfName.constEnd())
            ++entriesOfGroup[*found];
    }
    std::vector<GroupBuild> builds(size_t(groupOfName.size()));
    for (size_t g = 0; g < builds.size(); ++g) {
        builds[g].channels.reserve(size_t(entriesOfGroup[g]));
        builds[g].channelOfKey.reserve(entriesOfGroup[g]);
    }
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (groupOfEntry[size_t(i)] != kNoGroup)
            live_aggregation::add(builds[groupOfEntry[size_t(i)]], channels[i]);
    }

    std::vector<LiveChannelGroup> result;
    for (const QString& name : groups) {
        const auto found = groupOfName.constFind(name);
        GroupBuild& build = builds[*found];
        if (build.channels.empty())
            continue;
        LiveChannelGroup group{name, {}};
        group.channels.reserve(build.channels.size());
        for (live_aggregation::ChannelBuild& channel : build.channels)
            group.channels.push_back(std::move(channel.channel));
        build.channels.clear();
        result.push_back(std::move(group));
    }
    return result;
}

} // namespace kestro
