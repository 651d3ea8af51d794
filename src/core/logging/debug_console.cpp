#include "core/logging/debug_console.h"

#include <QByteArray>
#include <cstdio>

#include "core/logging/log_redaction.h"

namespace kestro {

namespace {
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> installed;
    return installed;
}
} // namespace

void setDebugConsoleSinkForTesting(std::function<void(const QString&)> replacement) {
    sink() = std::move(replacement);
}

void debugConsole(const QString& line) {
    const QString redacted = redactFreeText(line);
    if (sink()) {
        sink()(redacted);
        return;
    }
    // Straight to stderr rather than through Qt's message handler: the start-up hooks route
    // that handler into the log service, which reports its own failures here.
    QByteArray bytes = redacted.toUtf8();
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kestro
