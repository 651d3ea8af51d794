#pragma once

#include <QString>
#include <QStringList>

namespace kestro::test {

// Reads the process log (fileLog(), initialised by the test) as it grows.
class LogTail {
public:
    // Starts after the lines already written.
    LogTail();

    // The lines written since the previous call (or since construction) that contain `needle`,
    // the queue flushed first.
    QStringList newLines(const QString& needle);

private:
    static QStringList allLines();

    qsizetype seen_ = 0;
};

} // namespace kestro::test
