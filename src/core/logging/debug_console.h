#pragma once

#include <QString>
#include <functional>

namespace kestro {

// Writes one line to the debug console (stderr) and never to the log file. Lines begin with
// the writer's name in brackets, such as "[FileLogService] ". The line is redacted first:
// stderr of a desktop app usually ends up in the persistent system journal.
void debugConsole(const QString& line);

// Where debugConsole writes the redacted lines: stderr while `write` is empty. Tests collect
// the lines with ScopedInstance<DebugConsoleSink>.
struct DebugConsoleSink {
    std::function<void(const QString&)> write;

    static DebugConsoleSink& instance();
};

} // namespace kestro
