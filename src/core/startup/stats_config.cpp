/*
 * Fills one settings value for the telemetry client from two build-time string macros and fixed
 * numbers, building it anew on each call.
 */
#include "core/startup/stats_config.h"

namespace kestro {

TambStatusConfig StatsConfig::config() {
    return TambStatusConfig{
        .appKey = QStringLiteral(KESTRO_TELEMETRY_APP_KEY),
        .serviceBaseUrl = QStringLiteral(KESTRO_TELEMETRY_BASE_URL),
        .heartbeatIntervalSeconds = 30,
        .firstSwitch = false,
        .sessionSpanSeconds = 1800,
        .secondSwitch = true,
        .requestTimeoutSeconds = 10,
    };
}

} // namespace kestro
