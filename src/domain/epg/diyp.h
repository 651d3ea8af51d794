#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "domain/epg/epg_programme.h"
#include "toolkit/timestamp.h"

namespace kestro {

// A DIYP guide endpoint: a URL template with "{ch}" and "{date}".
struct DiypEndpoint {
    QString urlTemplate;

    // Each "{ch}" becomes the channel name as a query component (space as "+"), then each
    // "{date}" the query date.
    QString resolve(const QString& channelName, const QString& queryDate) const;
    bool operator==(const DiypEndpoint&) const = default;

    // The preferences naming the two endpoints' hosts. Both are empty unless the user sets
    // them: each watched channel's name goes to the host asked.
    static inline const QString kHost1Key = QStringLiteral("epg_diyp_host_1");
    static inline const QString kHost2Key = QStringLiteral("epg_diyp_host_2");
    // "https://host/?ch={ch}&date={date}" and "http://host:8000/api/diyp/?ch={ch}&date={date}";
    // none for an empty or invalid host.
    static std::optional<DiypEndpoint> first(const QString& host);
    static std::optional<DiypEndpoint> second(const QString& host);
};

struct DiypEpgResult {
    std::vector<EpgProgramme> programmes; // sorted by start
};

// Reads a DIYP answer: a JSON object with "channel_name", "date" and "epg_data", whose times
// are wall-clock times in UTC+8.
struct DiypEpgParser {
    // `day` is the requested day as UTC midnight. Never fails: what it cannot read is left out.
    static DiypEpgResult parse(const QByteArray& body, Timestamp day);
    // The calendar date in UTC+8, "2024-05-01".
    static QString queryDate(Timestamp at);
    // UTC midnight of a query date; none when it is no date.
    static std::optional<Timestamp> dayFromQueryDate(const QString& queryDate);
    // Whether a title only says that no programme is known ("精彩节目——广告").
    static bool isPlaceholder(const QString& title);
};

} // namespace kestro
