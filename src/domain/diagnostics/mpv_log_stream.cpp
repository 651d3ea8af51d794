/*
 * Forwards the engine's warnings and errors to the app log while collapsing quick repeats. Each
 * message is filtered by level, turned into a key and offered to the collapser, which either
 * swallows it or lets it through with the number of copies swallowed before it.
 */
#include "domain/diagnostics/mpv_log_stream.h"

#include "core/logging/file_log_service.h"
#include "player/player.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kMpvLogStreamTag = QStringLiteral("mpv");

void emitLine(const velune::PlayerLog& message, const QString& text) {
    const FileLogLevel level =
        message.level == QLatin1String("warn") ? FileLogLevel::warning : FileLogLevel::error;
    fileLog().log(level, kMpvLogStreamTag,
                  QLatin1Char('[') + message.prefix + QStringLiteral("] ") + text);
}

} // namespace

// Copies at 0, 0.4, 0.8 and 1.2 s return 0, -1, -1 and 2. A different key ends the run at once and
// returns the count gathered for the earlier key.
int MpvLogCollapser::acceptAndFlush(const QString& key, std::chrono::microseconds at) {
    if (lastKey_ == key && lastEmitted_ && at - *lastEmitted_ < kWindow) {
        ++suppressed_;
        return -1;
    }
    const int dropped = suppressed_;
    lastKey_ = key;
    lastEmitted_ = at;
    suppressed_ = 0;
    return dropped;
}

bool isLoggableMpvLevel(const QString& level) {
    return level == QLatin1String("warn") || level == QLatin1String("error") ||
           level == QLatin1String("fatal");
}

std::unique_ptr<Subscription> wireMpvLogStream(velune::Player& player) {
    return wireMpvLogStream(player.stream().log);
}

std::unique_ptr<Subscription> wireMpvLogStream(const velune::StateStream<velune::PlayerLog>& log) {
    // Owned by the callback, so each subscription collapses repeats on its own.
    auto collapser = std::make_shared<MpvLogCollapser>();
    return log.listen([collapser](const velune::PlayerLog& message) {
        if (!isLoggableMpvLevel(message.level))
            return;
        // The null characters keep the fields apart; without them "ab" + "c" and "a" + "bc" would
        // give the same key.
        const QString key = message.prefix + QChar(0) + message.level + QChar(0) + message.text;
        const int dropped = collapser->acceptAndFlush(key, Clock::instance().monotonic());
        if (dropped < 0)
            return;
        if (dropped > 0) {
            emitLine(message,
                     QStringLiteral("(previous message repeated %1 more time(s) within 1s)")
                         .arg(dropped));
        }
        emitLine(message, message.text);
    });
}

} // namespace kestro
