#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "domain/epg/epg_programme.h"
#include "domain/epg/xmltv/xmltv_reader.h"
#include "toolkit/kestro_error.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The channels of a playlist (and of lookups) that an index is limited to.
struct XmltvScopeFilter {
    QSet<QString> tvgIds;
    QSet<QString> nameKeys;

    // Its id is a tvg id, or the key of its id or of one of its display names is a name key.
    bool admits(const XmltvChannel& channel) const;
    // An index built with this filter holds what a lookup of that channel needs.
    bool covers(const QString& channelName, const std::optional<QString>& tvgId) const;
    bool operator==(const XmltvScopeFilter&) const = default;
};

// The bounds of one index build: the reader's, and the programmes a document may hold. A large
// real guide has about 520,000.
struct XmltvIndexLimits {
    XmltvReaderLimits reader;
    qint64 maxProgrammes = 8'000'000;
};

// A build given up because its stop flag was set (the cache went away).
class XmltvBuildStopped : public KestroError {
public:
    XmltvBuildStopped();
};

using XmltvStopFlag = std::shared_ptr<std::atomic<bool>>;

// What the index worker gets.
struct XmltvIndexRequest {
    QString path;
    Timestamp now;
    std::optional<XmltvScopeFilter> filter;
    XmltvIndexLimits limits;
    XmltvStopFlag stop; // may be null
};

// The compact, read-only form of one XMLTV document: each admitted channel's programmes of the
// 49 hours around the build time, as 32-bit second offsets with shared titles, and the maps
// from channel-name keys to channel ids.
class XmltvGuideIndex {
public:
    static constexpr std::int64_t kWindowBeforeSeconds = 3600;
    static constexpr std::int64_t kWindowAfterSeconds = 48 * 3600;

    Timestamp windowEnd() const { return windowEnd_; }
    // The latest stop of any programme in the document; none without a valid programme.
    std::optional<Timestamp> latestStop() const { return latestStop_; }
    const QSet<QString>& channelIds() const { return channelIds_; }
    std::int64_t baseSeconds() const { return baseSeconds_; }

    // The programmes of the matched channels, sorted by start.
    std::vector<EpgProgramme> programmesFor(const QString& channelName,
                                            const std::optional<QString>& tvgId) const;
    // A declared tvg id decides; otherwise the name's key, by display names, then by ids.
    QSet<QString> channelIdsFor(const QString& channelName,
                                const std::optional<QString>& tvgId) const;
    // The programmes stored for one channel id.
    qsizetype programmeCount(const QString& channelId) const;

    // The file (plain or gzip) to an index; none when it declares no channel with an id.
    // Throws what reading and scanning throw, and XmltvBuildStopped.
    static std::shared_ptr<const XmltvGuideIndex> fromFile(const XmltvIndexRequest& request);

    // Builds an index from a document pushed in blocks of any size.
    class Builder {
    public:
        Builder(Timestamp now, std::optional<XmltvScopeFilter> filter, XmltvIndexLimits limits = {});
        ~Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;
        void feed(QByteArrayView block);
        std::shared_ptr<const XmltvGuideIndex> finish();

        struct State;

    private:
        std::unique_ptr<State> state_;
    };

private:
    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    Timestamp windowEnd_;
    std::optional<Timestamp> latestStop_;
    QSet<QString> channelIds_;
    QHash<QString, QStringList> idsByDisplayName_;
    QHash<QString, QStringList> idsByIdKey_;
    std::int64_t baseSeconds_ = 0;
    // Each channel's schedule is a range of the three columns, sorted by start.
    QHash<QString, Range> schedules_;
    std::vector<std::int32_t> starts_;
    std::vector<std::int32_t> ends_;
    std::vector<std::uint32_t> titleIds_;
    // Every distinct title once.
    std::vector<QString> titles_;
};

// The worker's entry point: fromFile of the request.
std::shared_ptr<const XmltvGuideIndex> buildXmltvGuideIndex(const XmltvIndexRequest& request);

} // namespace kestro
