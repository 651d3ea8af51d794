/*
 * Hands a test the log lines written since it last asked, by rereading the whole current log file
 * each time and skipping the lines already seen.
 */
#include "support/log_tail.h"

#include <QFile>
#include <algorithm>

#include "core/logging/file_log_service.h"
#include "support/run_task.h"

namespace kestro::test {

LogTail::LogTail() : seen_(std::max<qsizetype>(0, allLines().size() - 1)) {}

QStringList LogTail::newLines(const QString& needle) {
    const QStringList all = allLines();
    QStringList lines;
    // Lines without the needle count as seen too, so a later call with another needle does not
    // find them.
    for (qsizetype i = seen_; i < all.size(); ++i) {
        if (all[i].contains(needle))
            lines << all[i];
    }
    // The last element is the empty text after the final line end.
    seen_ = std::max<qsizetype>(0, all.size() - 1);
    return lines;
}

QStringList LogTail::allLines() {
    runTask(fileLog().flush());
    QFile file(fileLog().currentFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace kestro::test
