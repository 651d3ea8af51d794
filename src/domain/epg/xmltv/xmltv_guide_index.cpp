/*
 * Builds a compact guide index from an XMLTV document read block by block, and answers channel
 * lookups from it. The reader reports channels and programmes to the builder's state, which drops
 * what lies outside the scope or the time window and collects the rest per channel. When the
 * document ends, build() copies the schedules of admitted channels into flat parallel arrays, with
 * one range per channel. Times are stored as second offsets from the window's start and turned
 * back into timestamps on lookup.
 */
#include "domain/epg/xmltv/xmltv_guide_index.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <numeric>

#include "domain/live/channel_name_normalizer.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

// Rounds down on both sides of zero, where plain division would round negative values up:
// 1,500,000 microseconds give 1, and -1,500,000 give -2.
std::int64_t floorSeconds(Timestamp at) {
    const std::int64_t micros = at.microsSinceEpoch;
    return micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
}

Timestamp utcSeconds(std::int64_t seconds) {
    return Timestamp::fromMicros(seconds * 1'000'000, true);
}

// Keeps the order of first appearance. The search is linear, which suits the few ids that share a
// key.
void appendOnce(QStringList& ids, const QString& id) {
    if (!ids.contains(id))
        ids.append(id);
}

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

// One match is enough: the exact id, the key of the id, or the key of a display name. This is
// looser than covers(), so a channel can come in by name although its id is not in the scope.
bool XmltvScopeFilter::admits(const XmltvChannel& channel) const {
    if (tvgIds.contains(channel.id) || nameKeys.contains(ChannelNameNormalizer::key(channel.id)))
        return true;
    return std::any_of(channel.displayNames.begin(), channel.displayNames.end(),
                       [this](const QString& name) {
                           return nameKeys.contains(ChannelNameNormalizer::key(name));
                       });
}

// Tells whether the filter already held this lookup when the index was built. The name is required
// even if the id is known, and an id, when given, must be known too.
bool XmltvScopeFilter::covers(const QString& channelName,
                              const std::optional<QString>& tvgId) const {
    if (!nameKeys.contains(ChannelNameNormalizer::key(channelName)))
        return false;
    return !present(tvgId) || tvgIds.contains(*tvgId);
}

XmltvBuildStopped::XmltvBuildStopped() : KestroError(u"the guide index build was stopped"_s) {}

// Collects the document while it is read. The reader's callbacks capture `this`, so the object
// must not move; the builder holds it through a unique_ptr.
struct XmltvGuideIndex::Builder::State {
    struct Schedule {
        QString channelId;
        // starts, ends and titles are parallel: the same position in all three describes one
        // programme.
        std::vector<std::int32_t> starts;
        std::vector<std::int32_t> ends;
        std::vector<std::uint32_t> titles;
        // Stays true while starts arrive in ascending order, which lets build() skip the sort.
        bool ordered = true;
    };

    State(Timestamp now, std::optional<XmltvScopeFilter> scope, XmltvIndexLimits bounds)
        : filter(std::move(scope)), limits(bounds),
          reader([this](XmltvChannel channel) { onChannel(std::move(channel)); },
                 [this](const QString& id, Timestamp start, Timestamp stop, const QString& title) {
                     onProgramme(id, start, stop, title);
                 },
                 bounds.reader) {
        baseSeconds = floorSeconds(now) - kWindowBeforeSeconds;
        windowEnd = Timestamp::fromMicros(now.microsSinceEpoch + kWindowAfterSeconds * 1'000'000,
                                          true);
        windowLength = floorSeconds(windowEnd) - baseSeconds;
    }

    void onChannel(XmltvChannel channel) {
        ++channelCount;
        // Noted before the filter, so that onProgramme can tell a rejected channel from one not
        // declared yet.
        seenIds.insert(channel.id);
        if (filter && !filter->admits(channel))
            return;
        admittedIds.insert(channel.id);
        admitted.push_back(std::move(channel));
    }

    // Keeps a programme that overlaps the window, even if it begins before or ends after it.
    void onProgramme(const QString& id, Timestamp start, Timestamp stop, const QString& title) {
        // Counts programmes before any filtering, so the limit applies to the whole document.
        if (++programmeCount > limits.maxProgrammes)
            throw XmltvLimitError(
                u"the guide holds more than %1 programmes, the limit"_s.arg(limits.maxProgrammes));
        const std::int64_t stopOffset = floorSeconds(stop) - baseSeconds;
        // Also taken before filtering: latestStop() tells how far the document's data reaches, not
        // just the part kept here.
        maxStopOffset = maxStopOffset ? std::max(*maxStopOffset, stopOffset) : stopOffset;
        // A programme that ends exactly at the window's start is dropped, and so is one that
        // starts exactly at its end.
        if (stopOffset <= 0)
            return;
        const std::int64_t startOffset = floorSeconds(start) - baseSeconds;
        if (startOffset >= windowLength)
            return;
        // A channel not declared yet may still be declared and admitted later.
        if (filter && seenIds.contains(id) && !admittedIds.contains(id))
            return;
        Schedule& schedule = scheduleOf(id);
        // Clamps the offsets to 32 bits, so that a far-off start or stop can't wrap round to the
        // other sign.
        const auto startValue = std::int32_t(
            std::max<std::int64_t>(startOffset, -std::numeric_limits<std::int32_t>::max()));
        const auto endValue = std::int32_t(
            std::min<std::int64_t>(stopOffset, std::numeric_limits<std::int32_t>::max()));
        if (!schedule.starts.empty() && startValue < schedule.starts.back())
            schedule.ordered = false;
        schedule.starts.push_back(startValue);
        schedule.ends.push_back(endValue);
        schedule.titles.push_back(titleId(title));
    }

    // Remembers the previous channel, so a run of programmes for one channel needs no hash lookup.
    // It does so by position, because growing the vector moves its elements; for the same reason
    // the returned reference holds only until the next call.
    Schedule& scheduleOf(const QString& id) {
        if (last >= 0 && schedules[size_t(last)].channelId == id)
            return schedules[size_t(last)];
        auto found = scheduleIndex.constFind(id);
        if (found == scheduleIndex.constEnd()) {
            found = scheduleIndex.insert(id, int(schedules.size()));
            schedules.push_back(Schedule{id, {}, {}, {}, true});
        }
        last = *found;
        return schedules[size_t(last)];
    }

    // Stores a repeated title once; its id is its position in `titles`.
    std::uint32_t titleId(const QString& title) {
        const auto found = titleIds.constFind(title);
        if (found != titleIds.constEnd())
            return *found;
        const auto id = std::uint32_t(titles.size());
        titles.push_back(title);
        titleIds.insert(title, id);
        return id;
    }

    // Meant to run once, as it empties the schedules while copying them.
    std::shared_ptr<const XmltvGuideIndex> build() {
        // Counts declared channels, not admitted ones: if the filter rejects them all, the result
        // is an empty index rather than null.
        if (channelCount == 0)
            return nullptr;
        auto index = std::make_shared<XmltvGuideIndex>();
        index->windowEnd_ = windowEnd;
        index->baseSeconds_ = baseSeconds;
        if (maxStopOffset)
            index->latestStop_ = utcSeconds(baseSeconds + *maxStopOffset);
        for (const XmltvChannel& channel : admitted) {
            index->channelIds_.insert(channel.id);
            for (const QString& name : channel.displayNames) {
                const QString key = ChannelNameNormalizer::key(name);
                if (!key.isEmpty())
                    appendOnce(index->idsByDisplayName_[key], channel.id);
            }
            const QString idKey = ChannelNameNormalizer::key(channel.id);
            if (!idKey.isEmpty())
                appendOnce(index->idsByIdKey_[idKey], channel.id);
        }
        // Only titles that a kept programme shows stay in the table.
        std::vector<std::uint32_t> kept(titles.size(), std::numeric_limits<std::uint32_t>::max());
        std::vector<std::size_t> order;
        for (Schedule& schedule : schedules) {
            // Drops programmes whose channel was never declared; onProgramme had to keep them, as
            // the declaration could still follow.
            if (!index->channelIds_.contains(schedule.channelId))
                continue;
            order.resize(schedule.starts.size());
            std::iota(order.begin(), order.end(), std::size_t(0));
            // Sorts positions rather than values, so the three parallel arrays stay in step. The
            // stable sort keeps document order among equal starts.
            if (!schedule.ordered)
                std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                    return schedule.starts[a] < schedule.starts[b];
                });
            Range range{std::uint32_t(index->starts_.size()), 0};
            for (const std::size_t i : order) {
                std::uint32_t& title = kept[schedule.titles[i]];
                if (title == std::numeric_limits<std::uint32_t>::max()) {
                    title = std::uint32_t(index->titles_.size());
                    index->titles_.push_back(titles[schedule.titles[i]]);
                }
                index->starts_.push_back(schedule.starts[i]);
                index->ends_.push_back(schedule.ends[i]);
                index->titleIds_.push_back(title);
            }
            // The range is half open: `end` is the position after the channel's last programme.
            range.end = std::uint32_t(index->starts_.size());
            index->schedules_.insert(schedule.channelId, range);
            // Frees this channel's collected data right after copying, so that both forms of the
            // whole guide are not held at once.
            schedule = Schedule{};
        }
        index->starts_.shrink_to_fit();
        index->ends_.shrink_to_fit();
        index->titleIds_.shrink_to_fit();
        index->titles_.shrink_to_fit();
        return index;
    }

    std::optional<XmltvScopeFilter> filter;
    XmltvIndexLimits limits;
    // Declared after `limits` and `filter`; its callbacks use the other members only once feed()
    // or finish() runs, when construction is complete.
    XmltvReader reader;
    std::int64_t baseSeconds = 0;
    std::int64_t windowLength = 0;
    Timestamp windowEnd;
    qint64 channelCount = 0;
    qint64 programmeCount = 0;
    QSet<QString> seenIds;
    QSet<QString> admittedIds;
    std::vector<XmltvChannel> admitted;
    std::vector<Schedule> schedules;
    QHash<QString, int> scheduleIndex;
    int last = -1;
    QHash<QString, std::uint32_t> titleIds;
    std::vector<QString> titles;
    std::optional<std::int64_t> maxStopOffset;
};

XmltvGuideIndex::Builder::Builder(Timestamp now, std::optional<XmltvScopeFilter> filter,
                                  XmltvIndexLimits limits)
    : state_(std::make_unique<State>(now, std::move(filter), limits)) {}

// Defined here because destroying the unique_ptr needs the complete State type.
XmltvGuideIndex::Builder::~Builder() = default;

void XmltvGuideIndex::Builder::feed(QByteArrayView block) {
    state_->reader.feed(block);
}

// The reader must finish first, so that channels and programmes it reports at the end are still
// part of the index.
std::shared_ptr<const XmltvGuideIndex> XmltvGuideIndex::Builder::finish() {
    state_->reader.finish();
    return state_->build();
}

std::shared_ptr<const XmltvGuideIndex> XmltvGuideIndex::fromFile(const XmltvIndexRequest& request) {
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly))
        throw KestroError(u"cannot read the guide file: "_s + file.errorString());
    Builder builder(request.now, request.filter, request.limits);
    QByteArray block(XmltvReader::kBlockBytes, Qt::Uninitialized);
    while (true) {
        // Checked before a block is read, so a stop takes effect after at most one more block.
        // Relaxed order is enough, since the flag guards no other data.
        if (request.stop && request.stop->load(std::memory_order_relaxed))
            throw XmltvBuildStopped();
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw KestroError(u"cannot read the guide file: "_s + file.errorString());
        if (read == 0)
            break;
        // Passes only the bytes just read: the buffer is reused, and a short read leaves older
        // data behind them.
        builder.feed(QByteArrayView(block.constData(), read));
    }
    return builder.finish();
}

// Joins the schedules of all matching channels without removing overlaps or repeats. A matched
// channel without programmes in the window adds nothing.
std::vector<EpgProgramme> XmltvGuideIndex::programmesFor(
    const QString& channelName, const std::optional<QString>& tvgId) const {
    std::vector<EpgProgramme> programmes;
    const QSet<QString> ids = channelIdsFor(channelName, tvgId);
    for (const QString& id : ids) {
        const auto found = schedules_.constFind(id);
        if (found == schedules_.constEnd())
            continue;
        for (std::uint32_t i = found->begin; i < found->end; ++i)
            programmes.push_back({titles_[titleIds_[i]], utcSeconds(baseSeconds_ + starts_[i]),
                                  utcSeconds(baseSeconds_ + ends_[i])});
    }
    // A single channel's range was put in order by build(); only several joined ranges need
    // sorting.
    if (ids.size() > 1)
        std::stable_sort(programmes.begin(), programmes.end(),
                         [](const EpgProgramme& a, const EpgProgramme& b) {
                             return a.start < b.start;
                         });
    return programmes;
}

// Tries the most exact match first: the tvg id, then display names, then channel ids normalized
// like names. A tvg id that the index lacks falls back to the name instead of ending the search.
// Several channels can share a key, and then all their ids are returned.
QSet<QString> XmltvGuideIndex::channelIdsFor(const QString& channelName,
                                             const std::optional<QString>& tvgId) const {
    if (present(tvgId) && channelIds_.contains(*tvgId))
        return {*tvgId};
    const QString key = ChannelNameNormalizer::key(channelName);
    if (key.isEmpty())
        return {};
    if (const auto found = idsByDisplayName_.constFind(key); found != idsByDisplayName_.constEnd())
        return QSet<QString>(found->begin(), found->end());
    if (const auto found = idsByIdKey_.constFind(key); found != idsByIdKey_.constEnd())
        return QSet<QString>(found->begin(), found->end());
    return {};
}

qsizetype XmltvGuideIndex::programmeCount(const QString& channelId) const {
    const auto found = schedules_.constFind(channelId);
    return found == schedules_.constEnd() ? 0 : qsizetype(found->end - found->begin);
}

std::shared_ptr<const XmltvGuideIndex> buildXmltvGuideIndex(const XmltvIndexRequest& request) {
    return XmltvGuideIndex::fromFile(request);
}

} // namespace kestro
