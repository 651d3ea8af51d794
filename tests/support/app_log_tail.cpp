/*
 * Reads the log back from a remembered byte offset; marking and reading both flush first, so
 * entries still buffered are neither missed nor counted on the wrong side of the mark.
 */
#include "support/app_log_tail.h"

#include <QFile>

#include "core/logging/file_log_service.h"
#include "support/run_task.h"

namespace kestro::test {

AppLogTail::AppLogTail() : xdg_(temp_.path()) {
    runTask(fileLog().initialize());
    skip();
}

QStringList AppLogTail::linesSinceMark() const {
    fileLog().flushSync();
    QFile file(fileLog().currentFilePath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(mark_))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList AppLogTail::lines(const QString& needle) const {
    return linesSinceMark().filter(needle);
}

void AppLogTail::skip() {
    fileLog().flushSync();
    // A byte offset, 0 while no file exists.
    mark_ = QFile(fileLog().currentFilePath()).size();
}

} // namespace kestro::test
