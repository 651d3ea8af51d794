#include "debug_console.h"

#include <QByteArray>
#include <cstdio>

#include "core/logging/log_redaction.h"

namespace kestro {

void debugConsole(const QString& line) {
    // Straight to stderr rather than through Qt's message handler: the start-up hooks route
    // that handler into the log service, which reports its own failures here.
    QByteArray bytes = redactFreeText(line).toUtf8();
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kestro
