/*
 * Keeps a small ordered list of channel names and line URLs as one JSON text in the preferences,
 * and finds a channel's place again in a reloaded playlist. Each change to the memory reads the
 * whole list, edits the copy and writes it back, so nothing is cached between calls. The position
 * in the list is the age: the newest entry is last, and the capacity limit cuts from the front.
 * The reconciler at the end is a pure function that shares no state with the memory.
 */
#include "domain/live/line_memory.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "toolkit/floor_div.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormatVersion = 1;
// The range of representable dates: a stored time beyond it skips its entry.
constexpr std::int64_t kMaxMillis = 8'640'000'000'000'000;

std::int64_t millisOf(const Timestamp& t) {
    return floorDiv(t.microsSinceEpoch, 1000);
}

} // namespace

QString LineMemoryEntry::toString() const {
    return QStringLiteral("LineMemoryEntry(%1, %2, manual: %3)")
        .arg(url, savedAt.toIso8601(), manual ? QStringLiteral("true") : QStringLiteral("false"));
}

LiveLineMemory::LiveLineMemory(PreferencesStore& store, QString sourceId, WallClock now,
                               const LiveFailoverPolicy& policy)
    : store_(&store), sourceId_(std::move(sourceId)), now_(std::move(now)), policy_(&policy) {}

LiveLineMemory::Entries LiveLineMemory::read() const {
    const std::optional<QString> text =
        store_->getString(PreferenceKeys::iptvLineMemory(sourceId_));
    if (!text || text->isEmpty())
        return {};
    // A corrupt or foreign text is an empty memory, replaced by the next write.
    const Json doc = Json::parse(text->toStdString(), nullptr, false);
    // Parsing runs with exceptions off, so malformed text arrives here as a discarded value
    // instead of a throw.
    if (doc.is_discarded() || !doc.is_object())
        return {};
    const auto version = doc.find("v");
    const auto lines = doc.find("lines");
    // Each find() result is compared with end() before it is dereferenced, so the order of these
    // tests matters.
    if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion ||
        lines == doc.end() || !lines->is_object())
        return {};
    Entries entries;
    for (const auto& [name, value] : lines->items()) {
        if (!value.is_object())
            continue;
        // A bad entry is skipped by itself and the others stay. It is gone from the stored text
        // after the next write, since that saves only what was read.
        const auto u = value.find("u");
        const auto t = value.find("t");
        if (u == value.end() || !u->is_string() || u->get_ref<const std::string&>().empty() ||
            t == value.end() || !t->is_number_integer())
            continue;
        // Unsigned numbers are checked before the signed conversion: 18446744073709551615 would
        // turn into -1 and pass the range test below.
        if (t->is_number_unsigned() && t->get<std::uint64_t>() > std::uint64_t(kMaxMillis))
            continue;
        const std::int64_t millis = t->get<std::int64_t>();
        // The bound also keeps the multiplication by 1000 below within 64 bits: 8.64e15 ms becomes
        // 8.64e18 µs, under the limit of about 9.22e18.
        if (millis > kMaxMillis || millis < -kMaxMillis)
            continue;
        // A missing or non-boolean flag reads as an automatic entry, which can go stale.
        const auto m = value.find("m");
        const bool manual = m != value.end() && m->is_boolean() && m->get<bool>();
        entries.emplace_back(QString::fromStdString(name),
                             LineMemoryEntry{QString::fromStdString(u->get<std::string>()),
                                             Timestamp::fromMicros(millis * 1000), manual});
    }
    return entries;
}

QCoro::Task<> LiveLineMemory::write(Entries entries) {
    const QString key = PreferenceKeys::iptvLineMemory(sourceId_);
    // An empty memory leaves no key behind, and read() treats a missing key as empty.
    if (entries.empty()) {
        co_await store_->remove(key);
        co_return;
    }
    // The ordered JSON type keeps insertion order, so the age order of the list survives the round
    // trip through text.
    Json lines = Json::object();
    for (const auto& [name, entry] : entries)
        lines[name.toStdString()] = Json{
            {"u", entry.url.toStdString()}, {"t", millisOf(entry.savedAt)}, {"m", entry.manual}};
    const Json doc{{"v", kFormatVersion}, {"lines", std::move(lines)}};
    const QString text = QString::fromStdString(doc.dump());
    co_await store_->setString(key, text);
}

void LiveLineMemory::store(Entries& entries, const QString& channelName,
                           LineMemoryEntry entry) const {
    // Removing the old entry and appending the new one moves the channel to the newest place. With
    // 200 entries stored, a new channel makes 201 and the first one is dropped; a channel already
    // present leaves the count at 200.
    std::erase_if(entries, [&](const auto& e) { return e.first == channelName; });
    entries.emplace_back(channelName, std::move(entry));
    const auto excess = qsizetype(entries.size()) - policy_->memoryCapacity;
    if (excess > 0)
        entries.erase(entries.begin(), entries.begin() + excess);
}

std::optional<LineMemoryEntry> LiveLineMemory::entryFor(const QString& channelName) const {
    const Entries entries = read();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first == channelName; });
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> LiveLineMemory::recall(const QString& channelName,
                                              const QStringList& lines) const {
    const std::optional<LineMemoryEntry> entry = entryFor(channelName);
    if (!entry)
        return std::nullopt;
    if (!entry->manual) {
        // The distance counts in both directions, so an entry dated more than a day ahead, as
        // after the clock was set back, is ignored too. An age of exactly one day still passes.
        const std::int64_t age = now_().microsSinceEpoch - entry->savedAt.microsSinceEpoch;
        if (std::llabs(age) > policy_->memoryMaxAge.count())
            return std::nullopt;
    }
    // The playlist may have changed since the entry was saved. The entry itself stays stored and
    // works again if the URL returns.
    if (!lines.contains(entry->url))
        return std::nullopt;
    return entry->url;
}

QCoro::Task<> LiveLineMemory::remember(QString channelName, bool manual, QString url,
                                       QStringList lines) {
    Entries entries = read();
    const auto old = std::find_if(entries.begin(), entries.end(),
                                  [&](const auto& e) { return e.first == channelName; });
    const bool hadEntry = old != entries.end();
    // An automatic confirmation of a line the user pinned keeps the pin.
    const bool keepManual = !manual && hadEntry && old->second.manual && old->second.url == url;
    // An entry is stored for a line picked by hand, for a confirmed pin, and for an automatic line
    // other than the first. An empty line list stores too, and that test must come before first(),
    // which needs an element.
    if (manual || keepManual || lines.isEmpty() || url != lines.first()) {
        const Timestamp now = Timestamp::fromMicros(millisOf(now_()) * 1000);
        store(entries, channelName, LineMemoryEntry{url, now, manual || keepManual});
        co_await write(std::move(entries));
        co_return;
    }
    // The first line found automatically needs no memory.
    if (hadEntry) {
        // An automatic return to the first line removes what was remembered, even a pin on another
        // line. A pin on the first line itself was already kept above.
        entries.erase(old);
        co_await write(std::move(entries));
    }
}

QCoro::Task<> LiveLineMemory::forget(QString channelName) {
    Entries entries = read();
    const auto removed =
        std::erase_if(entries, [&](const auto& e) { return e.first == channelName; });
    // Nothing is written when the channel had no entry.
    if (removed > 0)
        co_await write(std::move(entries));
}

// An entry the channel already has wins over the old index.
QCoro::Task<> LiveLineMemory::migrateLegacy(QString channelName, QStringList lines) {
    const QString legacyKey = PreferenceKeys::iptvLastSourceIndex(sourceId_);
    if (!store_->containsKey(legacyKey))
        co_return;
    const std::optional<qint64> index = store_->getInt(legacyKey);
    // Index 0 is never migrated: the first line needs no memory.
    if (index && *index > 0 && *index < lines.size() && !entryFor(channelName)) {
        Entries entries = read();
        const Timestamp now = Timestamp::fromMicros(millisOf(now_()) * 1000);
        store(entries, channelName, LineMemoryEntry{lines[*index], now, false});
        co_await write(std::move(entries));
    }
    // The old key goes last and whatever the index was, so an unusable index is not looked at
    // again, while a write that throws leaves the key for another try.
    co_await store_->remove(legacyKey);
}

LivePlaylistReconciliation
LivePlaylistReconciler::reconcile(const std::optional<ReconcileChannel>& current,
                                  int currentLineIndex, const std::vector<ReconcileGroup>& groups,
                                  int currentFlatIndex) {
    int total = 0;
    for (const ReconcileGroup& group : groups)
        total += int(group.channels.size());
    // Past this point at least one channel exists, which the clamp to total - 1 further down
    // relies on.
    if (total == 0)
        return {};
    if (current) {
        // The channel's own group first, then every group; the first match wins.
        for (const bool ownGroupOnly : {true, false}) {
            // Counts the channels of all groups passed so far, skipped ones included, to make the
            // index flat: after a group of three, the third channel of the next group is 3 + 2 =
            // 5.
            int before = 0;
            for (int g = 0; g < int(groups.size()); ++g) {
                const ReconcileGroup& group = groups[std::size_t(g)];
                if (!ownGroupOnly || group.name == current->group) {
                    for (int c = 0; c < int(group.channels.size()); ++c) {
                        const ReconcileChannel& channel = group.channels[std::size_t(c)];
                        if (channel.name != current->name)
                            continue;
                        const QString oldUrl =
                            currentLineIndex >= 0 && currentLineIndex < current->lineUrls.size()
                                ? current->lineUrls[currentLineIndex]
                                : QString();
                        const qsizetype kept =
                            oldUrl.isEmpty() ? -1 : channel.lineUrls.indexOf(oldUrl);
                        const int count = int(channel.lineUrls.size());
                        const int line = kept >= 0    ? int(kept)
                                         : count == 0 ? 0
                                                      : std::clamp(currentLineIndex, 0, count - 1);
                        return {g, before + c, line, true, kept >= 0};
                    }
                }
                before += int(group.channels.size());
            }
        }
    }
    // The channel is gone, or none was playing, so the viewer stays at about the same place in the
    // flat list.
    const int flat = std::clamp(currentFlatIndex, 0, total - 1);
    int cumulative = 0;
    int groupIndex = int(groups.size()) - 1;
    for (int g = 0; g < int(groups.size()); ++g) {
        cumulative += int(groups[std::size_t(g)].channels.size());
        // The strict comparison passes over empty groups: for sizes 2, 0 and 3, flat index 2 sees
        // sums of 2, 2 and 5 and lands in the third group.
        if (cumulative > flat) {
            groupIndex = g;
            break;
        }
    }
    return {groupIndex, flat, 0, false, false};
}

} // namespace kestro
