#include "core/logging/debug_console.h"

#include <QByteArray>
#include <cstdio>

#include "core/logging/log_redaction.h"

namespace kestro {

DebugConsoleSink& DebugConsoleSink::instance() {
    static DebugConsoleSink sink;
    return sink;
}

void debugConsole(const QString& line) {
    const QString redacted = redactFreeText(line);
    if (const auto& write = DebugConsoleSink::instance().write) {
        write(redacted);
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
