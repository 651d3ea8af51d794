/*
 * Answers guide lookups from one cached index per URL and reloads that index when it is stale,
 * missing or too narrow. A lookup waits for the slot's channel scope to be keyed, adds its own
 * channel, then takes the index or starts a load through refresh, which joins a load already
 * running. In a scoped slot the load filters by a snapshot of the scope, whose generation later
 * tells whether the index still matches. Coroutines share ownership of core and slots, so a load
 * can end after clear or dispose; its result is then dropped because the slot is no longer
 * current.
 */
#include "domain/epg/xmltv/xmltv_guide_cache.h"

#include "core/logging/file_log_service.h"
#include "domain/live/channel_name_normalizer.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

const QString kCacheTag = u"XmltvGuideCache"_s;
const QString kScopeTag = u"XmltvChannelScope"_s;

// Treats an empty id like a missing one, so that an empty string never enters the scope as a tvg
// id.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

Timestamp later(Timestamp at, std::chrono::seconds by) {
    return {at.microsSinceEpoch + by.count() * 1'000'000, at.isUtc};
}

// Keeps one key per name in the same order, empty keys included, because registerKeyed matches
// keys to records by position alone.
QStringList keysOf(const QStringList& names) {
    QStringList keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys.append(ChannelNameNormalizer::key(name));
    return keys;
}

} // namespace

void XmltvChannelScope::addAll(std::vector<GuideChannel> records) {
    pending_.insert(pending_.end(), std::make_move_iterator(records.begin()),
                    std::make_move_iterator(records.end()));
}

// A running keying counts as unsettled even with nothing pending, since its records have left
// pending_ but may not have reached entries_ yet.
bool XmltvChannelScope::isSettled() const {
    return pending_.empty() && !keying_;
}

// The names of a large batch reach the keying worker a slice at a time: the worker starts while
// this thread still sorts out the rest of the batch, and this thread registers each slice's keys
// while the worker keys the next one, instead of doing both before and after the whole keying.
struct XmltvChannelScope::KeyingSlices {
    // Kept beside the tasks so that keyElsewhere can check a slice's key count and key the slice
    // itself if the worker fails.
    std::vector<QStringList> names;
    std::vector<QCoro::Task<QStringList>> keys;
    // Index of the first batch record not yet given to the worker; records before it are covered
    // by the slices.
    std::size_t handedOn = 0;

    // Hands the batch's records from `handedOn` on to the worker.
    void handOn(const std::vector<GuideChannel>& batch) {
        // A batch of exactly 2048 records was already handed on inside the loop of ready(), so the
        // closing call must not add an empty slice.
        if (handedOn == batch.size())
            return;
        QStringList slice;
        slice.reserve(qsizetype(batch.size() - handedOn));
        for (; handedOn < batch.size(); ++handedOn)
            slice.append(batch[handedOn].name);
        // The lambda takes its own copy of the slice, so the list can still be moved into names
        // afterwards. The pool has a single thread, so slices are keyed one after another.
        keys.push_back(
            runOn(threadPool(u"GuideScopeKeying"_s, 1), [slice] { return keysOf(slice); }));
        names.push_back(std::move(slice));
    }
};

// Loops until nothing is pending and no keying runs, because addAll may queue more records while
// this waits. Up to 500 new records are keyed on the spot; from 501 on the batch goes to the
// worker, for example 5000 records as slices of 2048, 2048 and 904.
QCoro::Task<> XmltvChannelScope::ready() {
    static_assert(qsizetype(kKeyingSlice) > kBackgroundThreshold,
                  "a slice is handed on only for a batch that is keyed on the worker");
    // Keeps the scope while this waits, whatever happens to its slot.
    const std::shared_ptr<XmltvChannelScope> self = shared_from_this();
    while (true) {
        while (keying_) {
            // A copy, because keyElsewhere resets keying_ when it ends, while this coroutine may
            // still be waiting on the future.
            const SharedFuture<void> keying = *keying_;
            co_await keying;
        }
        if (pending_.empty())
            co_return;
        std::vector<GuideChannel> batch;
        batch.reserve(pending_.size());
        seen_.reserve(seen_.size() + qsizetype(pending_.size()));
        KeyingSlices slices;
        for (GuideChannel& record : std::exchange(pending_, {})) {
            record.tvgId = nonEmpty(record.tvgId);
            // One hash per record: the set grows only for a record not seen before.
            const qsizetype seenBefore = seen_.size();
            // Name and id together identify a record: the same name with another id is a new
            // record, an exact repeat is skipped. seen_ outlives the batch, so adding the same
            // playlist again costs no keying.
            seen_.insert({record.name, record.tvgId.value_or(QString())});
            if (seen_.size() == seenBefore)
                continue;
            batch.push_back(std::move(record));
            if (batch.size() - slices.handedOn == kKeyingSlice)
                slices.handOn(batch);
        }
        if (qsizetype(batch.size()) > kBackgroundThreshold) {
            // Hands on the remainder that did not fill a whole slice.
            slices.handOn(batch);
            const quint64 run = ++keyingRun_;
            keying_ = SharedFuture<void>::fromTask(
                keyElsewhere(std::move(batch), std::move(slices), run));
            // If the task ran to its end without suspending, its own reset came before this
            // assignment. Without this second reset the finished future would stay in keying_, and
            // the loop above would wait on it forever.
            if (keying_->isFinished())
                keying_.reset();
            continue;
        }
        QStringList names;
        names.reserve(qsizetype(batch.size()));
        for (const GuideChannel& record : batch)
            names.append(record.name);
        entries_.reserve(entries_.size() + names.size());
        registerKeyed(batch, 0, keysOf(names));
    }
}

// Registers the slices in batch order, with `from` tracking where the current slice begins. The
// scope holds itself alive through `self`, as the slot may let go of it during a wait.
QCoro::Task<> XmltvChannelScope::keyElsewhere(std::vector<GuideChannel> batch, KeyingSlices slices,
                                              quint64 run) {
    const std::shared_ptr<XmltvChannelScope> self = shared_from_this();
    // Sized once for the whole batch: slice by slice, the map would be rehashed again and again.
    entries_.reserve(entries_.size() + qsizetype(batch.size()));
    std::size_t from = 0;
    for (std::size_t slice = 0; slice < slices.names.size(); ++slice) {
        const QStringList& names = slices.names[slice];
        QStringList keys;
        try {
            keys = co_await std::move(slices.keys[slice]);
            // A wrong count would pair keys with the wrong records, so it is handled like a failed
            // task: the slice is keyed again here.
            if (keys.size() != names.size())
                throw KestroError(u"%1 keys for %2 names"_s.arg(keys.size()).arg(names.size()));
        } catch (...) {
            fileLog().debug(kScopeTag, u"background keying failed: "_s +
                                           describeException(std::current_exception()));
            keys = keysOf(names);
        }
        registerKeyed(batch, from, keys);
        from += std::size_t(names.size());
    }
    // Clears only the future of its own run, never that of a later one.
    if (keyingRun_ == run)
        keying_.reset();
}

void XmltvChannelScope::registerKeyed(const std::vector<GuideChannel>& batch, std::size_t from,
                                      const QStringList& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // A name that normalizes to nothing can't be looked up, so its record is left out, tvg id
        // included.
        if (!keys[i].isEmpty())
            add(keys[i], batch[from + std::size_t(i)].tvgId, true);
    }
}

// Records a key and its id, and raises the generation only when the filter from snapshot() would
// change. That filter holds keys and ids as two separate sets, so pairing a known key with an id
// already known from another name changes nothing there and must not cause a rebuild.
void XmltvChannelScope::add(const QString& key, const std::optional<QString>& tvgId,
                            bool fromPlaylist) {
    const qsizetype entriesBefore = entries_.size();
    NameEntry& entry = entries_[key];
    // operator[] has just inserted a missing key, so a grown map means that the key is new.
    const bool isNew = entries_.size() != entriesBefore;
    if (fromPlaylist)
        entry.registered = true;
    if (tvgId)
        entry.tvgIds.insert(*tvgId);
    else if (fromPlaylist)
        entry.registeredWithoutId = true;
    bool grew = false;
    if (tvgId) {
        const qsizetype idsBefore = tvgIds_.size();
        tvgIds_.insert(*tvgId);
        grew = tvgIds_.size() != idsBefore;
    }
    if (isNew || grew)
        ++generation_;
}

// Marks nothing as registered, so a looked-up name alone never makes tvgIdFor answer. Returning
// early for a known pair keeps repeated lookups from touching the scope.
void XmltvChannelScope::learn(const QString& channelName, const std::optional<QString>& tvgId) {
    const QString key = ChannelNameNormalizer::key(channelName);
    if (key.isEmpty())
        return;
    const std::optional<QString> id = nonEmpty(tvgId);
    const auto entry = entries_.constFind(key);
    if (entry != entries_.constEnd() && (!id || entry->tvgIds.contains(*id)))
        return;
    add(key, id, false);
}

// Gives no id when the playlist is ambiguous: two records with the same key and the ids "a" and
// "b", or one with an id and one without, yield nothing.
std::optional<QString> XmltvChannelScope::tvgIdFor(const QString& channelName) const {
    const auto entry = entries_.constFind(ChannelNameNormalizer::key(channelName));
    if (entry == entries_.constEnd() || !entry->registered || entry->registeredWithoutId ||
        entry->tvgIds.size() != 1)
        return std::nullopt;
    return *entry->tvgIds.constBegin();
}

XmltvScopeFilter XmltvChannelScope::snapshot() const {
    XmltvScopeFilter filter;
    filter.tvgIds = tvgIds_;
    for (auto entry = entries_.constBegin(); entry != entries_.constEnd(); ++entry)
        filter.nameKeys.insert(entry.key());
    return filter;
}

namespace {

// State of one URL between two calls of clear(), which swaps in a new slot instead of resetting
// this one. An unset filter means that the index was built from the whole document.
struct GuideSlot {
    std::shared_ptr<const XmltvGuideIndex> index;
    std::optional<XmltvScopeFilter> filter;
    // Generation of the scope at the moment `filter` was taken, not when the load ended.
    quint64 scopeGeneration = 0;
    // Shared, so that clear() can pass the same scope to the replacement slot.
    std::shared_ptr<XmltvChannelScope> scope = std::make_shared<XmltvChannelScope>();
    // Set once a playlist has added channels; until then loads are unfiltered, whatever lookups
    // have been learned.
    bool scoped = false;
    std::optional<Timestamp> freshUntil;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    int failures = 0;
    std::optional<Timestamp> retryAt;
    std::optional<SharedFuture<void>> inFlight;
    std::optional<CancelToken> cancelToken;
    XmltvStopFlag stop;
    // Number of the latest load; a load compares it with its own before clearing the handles
    // above.
    quint64 loadRun = 0;

    bool indexCovers(const QString& channelName, const std::optional<QString>& tvgId) const {
        return !filter || filter->covers(channelName, tvgId);
    }
    // Compares generations instead of sets. An unfiltered index covers any scope, even one that
    // grew later.
    bool indexCoversScope() const { return !filter || scopeGeneration == scope->generation(); }
};

// A copy for co_return: QCoro moves from what it is handed, a slot's member included.
std::shared_ptr<const XmltvGuideIndex> indexOf(const GuideSlot& slot) {
    return slot.index;
}

} // namespace

struct XmltvGuideCache::Core {
    explicit Core(XmltvSourceOptions options) : source(std::move(options)) {}

    XmltvEpgSource source;
    QHash<QString, std::shared_ptr<GuideSlot>> guideSlots;
    bool disposed = false;

    std::shared_ptr<GuideSlot> slotOf(const QString& url) {
        std::shared_ptr<GuideSlot>& slot = guideSlots[url];
        if (!slot)
            slot = std::make_shared<GuideSlot>();
        return slot;
    }
    // False once clear() has put another slot under the URL or the cache was disposed. Coroutines
    // ask this after a wait, before they use or change the slot.
    bool current(const QString& url, const std::shared_ptr<GuideSlot>& slot) const {
        return !disposed && guideSlots.value(url) == slot;
    }

    // Starts at most one load per slot: callers during a load share its future. During the
    // back-off it returns a finished future, so a waiting lookup goes on at once with the index
    // there is, or none.
    static SharedFuture<void> refresh(const std::shared_ptr<Core>& core, const QString& url,
                                      const std::shared_ptr<GuideSlot>& slot) {
        if (slot->inFlight)
            return *slot->inFlight;
        if (slot->retryAt && Clock::instance().now() < *slot->retryAt)
            return SharedFuture<void>::ready();
        const CancelToken token;
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        const quint64 run = ++slot->loadRun;
        // Both handles are stored before the load starts, because a load that ends without
        // suspending clears them before fromTask returns.
        slot->cancelToken = token;
        slot->stop = stop;
        SharedFuture<void> loading = SharedFuture<void>::fromTask(load(core, url, slot, token, stop, run));
        // A finished future must not be stored: load() has already done its cleanup, so it would
        // stay here and block further loads of the slot.
        if (!loading.isFinished())
            slot->inFlight = loading;
        return loading;
    }

    // Catches whatever loadOnce throws, so those waiting on the shared future are resumed without
    // an exception and the handles are still cleared.
    static QCoro::Task<> load(std::shared_ptr<Core> core, QString url,
                              std::shared_ptr<GuideSlot> slot, CancelToken token,
                              XmltvStopFlag stop, quint64 run) {
        try {
            QCoro::Task<> loading = loadOnce(core, url, slot, std::move(token), std::move(stop));
            co_await std::move(loading);
        } catch (...) {
            bestEffort(FailureLevel::debug, kCacheTag, u"guide load of "_s + url);
        }
        if (slot->loadRun == run) {
            slot->inFlight.reset();
            slot->cancelToken.reset();
            slot->stop.reset();
        }
    }

    static QCoro::Task<> loadOnce(std::shared_ptr<Core> core, QString url,
                                  std::shared_ptr<GuideSlot> slot, CancelToken token,
                                  XmltvStopFlag stop) {
        // Records may have been queued since the caller looked, so the scope is settled again
        // before the snapshot is taken.
        if (!slot->scope->isSettled()) {
            QCoro::Task<> keying = slot->scope->ready();
            co_await std::move(keying);
            if (!core->current(url, slot))
                co_return;
        }
        const Timestamp now = Clock::instance().now();
        std::optional<XmltvScopeFilter> filter;
        if (slot->scoped)
            filter = slot->scope->snapshot();
        // Taken together with the snapshot, before the download. If a lookup widens the scope
        // meanwhile, the generations differ afterwards and the index is rebuilt on a later lookup.
        const quint64 generation = slot->scope->generation();
        // Validators only for an index of the whole scope built at most a day ago.
        const bool conditional = slot->index && slot->indexCoversScope() &&
                                 slot->index->windowEnd() >= later(now, std::chrono::hours(24));
        // A not-modified answer keeps the old index, so validators are sent only when that index
        // would still do; otherwise the whole document is needed for a rebuild.
        QCoro::Task<XmltvLoadResult> loading = core->source.load(
            url, std::move(token), conditional ? slot->etag : std::nullopt,
            conditional ? slot->lastModified : std::nullopt, now, filter, std::move(stop));
        const XmltvLoadResult result = co_await std::move(loading);
        // A result for a replaced slot or a disposed cache is dropped without counting as a
        // failure.
        if (!core->current(url, slot))
            co_return;
        const Timestamp t = Clock::instance().now();
        // Reads slot->index, so a newly loaded index must be stored first. Freshness counts from
        // the end of the load, not from its start.
        const auto markFresh = [&](const XmltvResponseHeaders& headers) {
            slot->freshUntil =
                later(t, XmltvFreshness::lifetime(headers, slot->index->latestStop(), t));
            slot->failures = 0;
            slot->retryAt.reset();
        };
        if (const auto* loaded = std::get_if<XmltvLoaded>(&result)) {
            slot->index = loaded->index;
            slot->filter = filter;
            slot->scopeGeneration = generation;
            // Replaces both validators even when the answer has none, as the old ones belong to
            // the previous document.
            slot->etag = loaded->headers.etag;
            slot->lastModified = loaded->headers.lastModified;
            markFresh(loaded->headers);
            co_return;
        }
        const auto* unchanged = std::get_if<XmltvNotModified>(&result);
        if (unchanged && slot->index) {
            // A not-modified answer may leave validators out; the stored ones then stay valid.
            if (unchanged->headers.etag)
                slot->etag = unchanged->headers.etag;
            if (unchanged->headers.lastModified)
                slot->lastModified = unchanged->headers.lastModified;
            markFresh(unchanged->headers);
            co_return;
        }
        // Reached by a failed load, and by a not-modified answer without an index to keep. An
        // existing index stays and is still served during the back-off.
        ++slot->failures;
        slot->retryAt = later(t, backoff(slot->failures));
        fileLog().debug(kCacheTag, u"guide load #%1 failed for %2; next try at %3"_s.arg(
                                       QString::number(slot->failures), url,
                                       slot->retryAt->toIso8601()));
    }
};

XmltvGuideCache::XmltvGuideCache(XmltvSourceOptions options)
    : core_(std::make_shared<Core>(std::move(options))) {}

// Running coroutines hold the core themselves, so it may outlive the cache; dispose() marks it so
// that they end without a result.
XmltvGuideCache::~XmltvGuideCache() {
    dispose();
}

// Gives 60, 120, 240, 480 and 960 seconds for one to five failures. The sixth doubling step
// reaches 1920 and is cut to 1800; the loop stops there, so a large count can't overflow.
std::chrono::seconds XmltvGuideCache::backoff(int failures) {
    std::chrono::seconds delay(60);
    for (int i = 1; i < failures && delay < std::chrono::seconds(1800); ++i)
        delay *= 2;
    return std::min(delay, std::chrono::seconds(1800));
}

// Returns a stale index at once and refreshes it in the background. It waits only when there is no
// index, or when the index was built without this channel.
QCoro::Task<std::shared_ptr<const XmltvGuideIndex>>
XmltvGuideCache::guideFor(QString url, QString channelName, std::optional<QString> tvgId) {
    const std::shared_ptr<Core> core = core_;
    while (true) {
        if (core->disposed)
            co_return {};
        const std::shared_ptr<GuideSlot> slot = core->slotOf(url);
        if (!slot->scope->isSettled()) {
            QCoro::Task<> keying = slot->scope->ready();
            co_await std::move(keying);
            // Starts over instead of going on, since during the wait the slot may have been
            // replaced or more records queued.
            continue;
        }
        // Must come before the checks below: a new channel raises the generation, which makes a
        // filtered index count as too narrow and puts the channel into the next snapshot.
        slot->scope->learn(channelName, tvgId);
        if (slot->index) {
            if (slot->indexCoversScope()) {
                if (!slot->freshUntil || Clock::instance().now() >= *slot->freshUntil)
                    Core::refresh(core, url, slot);
                co_return indexOf(*slot);
            }
            // Built for a smaller scope: rebuilt in the background, answered from meanwhile.
            if (slot->indexCovers(channelName, tvgId)) {
                Core::refresh(core, url, slot);
                co_return indexOf(*slot);
            }
        }
        const SharedFuture<void> first = Core::refresh(core, url, slot);
        co_await first;
        // The first future may belong to a load whose snapshot was taken before this channel was
        // learned. One more load then includes it; if that is held back by the back-off, the
        // current index is returned as it is.
        if (core->current(url, slot) && slot->index && !slot->indexCovers(channelName, tvgId)) {
            const SharedFuture<void> second = Core::refresh(core, url, slot);
            co_await second;
        }
        if (!core->current(url, slot))
            co_return {};
        co_return indexOf(*slot);
    }
}

QCoro::Task<std::optional<QString>> XmltvGuideCache::tvgIdFor(QString url, QString channelName) {
    const std::shared_ptr<Core> core = core_;
    // Uses value() so that asking about an unknown URL creates no slot. The scope survives
    // clear(), so no check for a replaced slot is needed after the wait.
    const std::shared_ptr<GuideSlot> slot = core->guideSlots.value(url);
    if (!slot)
        co_return std::nullopt;
    if (!slot->scope->isSettled()) {
        QCoro::Task<> keying = slot->scope->ready();
        co_await std::move(keying);
    }
    co_return slot->scope->tvgIdFor(channelName);
}

void XmltvGuideCache::addChannels(const QString& url, std::vector<GuideChannel> records) {
    if (core_->disposed)
        return;
    const std::shared_ptr<GuideSlot> slot = core_->slotOf(url);
    slot->scoped = true;
    slot->scope->addAll(std::move(records));
}

// Ends both phases of a running load: the token for the request, the flag for the index build. The
// new slot has no back-off, so the next lookup may load at once.
void XmltvGuideCache::clear() {
    for (auto entry = core_->guideSlots.begin(); entry != core_->guideSlots.end(); ++entry) {
        const std::shared_ptr<GuideSlot> old = entry.value();
        if (old->stop)
            old->stop->store(true);
        if (old->cancelToken)
            old->cancelToken->cancel(u"XMLTV guide cache cleared"_s);
        auto fresh = std::make_shared<GuideSlot>();
        fresh->scope = old->scope;
        fresh->scoped = old->scoped;
        entry.value() = std::move(fresh);
    }
}

void XmltvGuideCache::dispose() {
    if (core_->disposed)
        return;
    // Set before the cancellations, so that coroutines resumed by them already see a disposed
    // cache. clear() needs the slots, so they are dropped only after it.
    core_->disposed = true;
    clear();
    core_->guideSlots.clear();
    core_->source.close();
}

} // namespace kestro
