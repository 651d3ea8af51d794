/*
 * Gives the file-start and file-end events a text form and a common way to the entry id; a new
 * alternative needs both entryId and toString().
 */
#include "domain/engine/mpv_file_event.h"

namespace kestro {

QString MpvFileStarted::toString() const {
    return QStringLiteral("START_FILE(%1)").arg(entryId);
}

QString MpvFileEnded::toString() const {
    return QStringLiteral("END_FILE(%1, reason=%2, error=%3)").arg(entryId).arg(reason).arg(error);
}

qint64 entryIdOf(const MpvFileEvent& event) {
    return std::visit([](const auto& e) { return e.entryId; }, event);
}

QString toString(const MpvFileEvent& event) {
    return std::visit([](const auto& e) { return e.toString(); }, event);
}

} // namespace kestro
