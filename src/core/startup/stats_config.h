#pragma once

#include <QString>

namespace kestro {

// Settings of the telemetry client.
struct TambStatusConfig {
    QString appKey;
    QString serviceBaseUrl;
    int heartbeatIntervalSeconds = 0;
    bool firstSwitch = false;
    int sessionSpanSeconds = 0;
    bool secondSwitch = false;
    int requestTimeoutSeconds = 0;

    bool operator==(const TambStatusConfig&) const = default;
};

struct StatsConfig {
    // The app key and base URL are build settings; an empty base URL keeps telemetry off.
    static TambStatusConfig config();
};

} // namespace kestro
