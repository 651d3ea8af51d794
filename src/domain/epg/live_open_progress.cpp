/*
 * Formats the progress for logs, with "?" in place of an unknown total.
 */
#include "domain/epg/live_open_progress.h"

namespace kestro {

QString LiveOpenProgress::toString() const {
    return QStringLiteral("LiveOpenProgress(%1/%2)")
        .arg(received)
        .arg(total ? QString::number(*total) : QStringLiteral("?"));
}

} // namespace kestro
