#pragma once

#include <QString>
#include <QStringList>

#include "core/logging/debug_console.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// The debug console's lines while it lives, in place of stderr.
struct ConsoleCapture {
    QStringList lines;
    ScopedInstance<DebugConsoleSink> sink{
        DebugConsoleSink{[this](const QString& line) { lines << line; }}};
};

} // namespace kestro::test
