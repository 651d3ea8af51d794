/*
 * Gets a still on exit by asking the player first and the headless source second, and records
 * which one supplied the bytes.
 */
#include "domain/thumbnail/exit_still.h"

#include "core/logging/file_log_service.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kExitStillTag = QStringLiteral("ExitStill");
} // namespace

QString toString(ExitStillOrigin origin) {
    return origin == ExitStillOrigin::headless ? QStringLiteral("headless")
                                               : QStringLiteral("player");
}

// Both sources are taken by value, so they and whatever they capture live in the coroutine's frame
// across the suspensions.
QCoro::Task<std::optional<ExitStill>> captureExitStill(StillSource headless, StillSource player) {
    QString reason;
    try {
        const std::optional<QByteArray> bytes = co_await player();
        if (bytes && !bytes->isEmpty())
            co_return ExitStill{*bytes, ExitStillOrigin::player};
        reason = bytes ? QStringLiteral("empty") : QStringLiteral("none");
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so only the reason is kept here and the
        // fallback runs after it.
        reason = QStringLiteral("threw: ") + describeException(std::current_exception());
    }
    FileLogService& logs = FileLogService::instance();
    // An empty function means that there is no fallback.
    if (!headless) {
        logs.info(kExitStillTag, QStringLiteral("player screenshot %1; no fallback").arg(reason));
        co_return std::nullopt;
    }
    logs.info(kExitStillTag,
              QStringLiteral("player screenshot %1; asking the headless engine").arg(reason));
    try {
        const std::optional<QByteArray> bytes = co_await headless();
        if (bytes && !bytes->isEmpty())
            co_return ExitStill{*bytes, ExitStillOrigin::headless};
    } catch (...) {
        // Only an exception is logged here; a headless answer without bytes ends quietly as none.
        logs.warning(kExitStillTag, QStringLiteral("headless still failed: ") +
                                        describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace kestro
