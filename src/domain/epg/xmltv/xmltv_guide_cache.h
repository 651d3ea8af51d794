#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "domain/epg/epg_service.h"
#include "domain/epg/xmltv/xmltv_epg_source.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The channels of one guide URL's playlist (and of lookups beyond it), keyed lazily: a large
// batch of new names is keyed on a worker, a small one on the spot.
class XmltvChannelScope : public std::enable_shared_from_this<XmltvChannelScope> {
public:
    static constexpr qsizetype kBackgroundThreshold = 500;
    // Names the worker keys at a time.
    static constexpr std::size_t kKeyingSlice = 2048;

    // Queues the records; nothing is keyed yet.
    void addAll(std::vector<GuideChannel> records);
    // Nothing pending and no keying running.
    bool isSettled() const;
    // Keys everything pending.
    QCoro::Task<> ready();
    // Widens the scope by a looked-up channel it does not hold yet.
    void learn(const QString& channelName, const std::optional<QString>& tvgId);
    // The one tvg id the playlist gives that name, when every playlist channel of its key has it.
    std::optional<QString> tvgIdFor(const QString& channelName) const;
    XmltvScopeFilter snapshot() const;
    // Grows whenever a new name key or tvg id enters the scope.
    quint64 generation() const { return generation_; }

private:
    struct NameEntry {
        QSet<QString> tvgIds;
        bool registered = false;
        bool registeredWithoutId = false;
    };

    struct KeyingSlices;

    QCoro::Task<> keyElsewhere(std::vector<GuideChannel> batch, KeyingSlices slices, quint64 run);
    // Registers `keys`, the keys of the batch's records from `from` on.
    void registerKeyed(const std::vector<GuideChannel>& batch, std::size_t from,
                       const QStringList& keys);
    void add(const QString& key, const std::optional<QString>& tvgId, bool fromPlaylist);

    QHash<QString, NameEntry> entries_;
    QSet<QString> tvgIds_;
    std::vector<GuideChannel> pending_;
    QSet<QPair<QString, QString>> seen_;
    std::optional<SharedFuture<void>> keying_;
    quint64 keyingRun_ = 0;
    quint64 generation_ = 0;
};

// Per guide URL: the current index, its validators and freshness, the back-off after failures,
// the one running load and the playlist's channel scope.
class XmltvGuideCache {
public:
    explicit XmltvGuideCache(XmltvSourceOptions options = {});
    ~XmltvGuideCache();
    XmltvGuideCache(const XmltvGuideCache&) = delete;
    XmltvGuideCache& operator=(const XmltvGuideCache&) = delete;

    // The index to answer this lookup from, or none. Never fails.
    QCoro::Task<std::shared_ptr<const XmltvGuideIndex>>
    guideFor(QString url, QString channelName, std::optional<QString> tvgId);
    QCoro::Task<std::optional<QString>> tvgIdFor(QString url, QString channelName);
    void addChannels(const QString& url, std::vector<GuideChannel> records);
    // Cancels running loads and forgets indexes, validators and failures; scopes stay.
    void clear();
    void dispose();

    // The delay before the next load after the n-th failure in a row: 60 s doubling to 30 min.
    static std::chrono::seconds backoff(int failures);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace kestro
