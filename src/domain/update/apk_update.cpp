/*
 * Formats a download snapshot for display: sizes, rate, remaining time and percentage.
 */
#include "domain/update/apk_update.h"

#include <QStringList>
#include <cmath>

#include "core/localization/texts.h"

namespace kestro {

const Provider<ApkUpdateNotifier> apkUpdateProvider{
    "apkUpdateProvider", "apkUpdateProvider is provided by the package-update service"};

QString formatUpdateBytes(double bytes) {
    if (bytes < 1) return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    int divisions = 0;
    double value = bytes;
    while (value >= 1024 && divisions < 3) {
        value /= 1024;
        ++divisions;
    }
    // 1536 bytes become 1.5 after one division and keep a decimal; 150000 become 146.48 and lose
    // it.
    const int decimals = divisions > 0 && value < 100 ? 1 : 0;
    return QString::number(value, 'f', decimals) + u' ' + QLatin1String(units[divisions]);
}

QString updateDownloadDetailLine(const ApkUpdateState& state) {
    QStringList parts;
    if (state.totalBytes >= 1) {
        parts << formatUpdateBytes(static_cast<double>(state.receivedBytes)) + QStringLiteral(" / ") +
                     formatUpdateBytes(static_cast<double>(state.totalBytes));
    } else if (state.receivedBytes > 0) {
        parts << formatUpdateBytes(static_cast<double>(state.receivedBytes));
    }
    // 1,048,576 of 3,145,728 bytes at 524,288 per second gives "1.0 MB / 3.0 MB", "512 KB/s" and 4
    // seconds left.
    if (state.bytesPerSecond > 1) {
        parts << formatUpdateBytes(std::round(state.bytesPerSecond)) + QStringLiteral("/s");
        // Also false when no total is known, so no remaining time is made up from a total of 0.
        if (state.receivedBytes < state.totalBytes) {
            const auto seconds = static_cast<long long>(std::llround(
                static_cast<double>(state.totalBytes - state.receivedBytes) / state.bytesPerSecond));
            parts << trId("settings.update.secondsLeft", {QString::number(seconds)});
        }
    }
    if (parts.isEmpty()) return trId("settings.update.calculating");
    return parts.join(QStringLiteral(" · "));
}

int updateDownloadPercent(const ApkUpdateState& state) {
    // Truncation keeps 0.999 at 99, so 100 appears only once the progress reaches 1.
    return static_cast<int>(std::trunc(state.downloadProgress * 100));
}

} // namespace kestro
