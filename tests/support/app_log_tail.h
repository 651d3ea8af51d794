#pragma once

#include <QString>
#include <QStringList>

#include "support/temp_dir.h"

namespace kestro::test {

// The process's app log, pointed at a private folder for the lifetime of this object, read
// back line by line: what a test logged since it began (or since the last `skip`).
class AppLogTail {
public:
    AppLogTail();

    // The lines written since the mark that contain `needle` (all of them for an empty one).
    QStringList lines(const QString& needle = {}) const;
    // Moves the mark past everything written so far.
    void skip();

private:
    QStringList linesSinceMark() const;

    TempDir temp_;
    XdgEnvGuard xdg_;
    qint64 mark_ = 0;
};

} // namespace kestro::test
