#pragma once

#include <QString>
#include <functional>

namespace kestro {

// Writes one line to the debug console (stderr) and never to the log file. Lines begin with
// the writer's name in brackets, such as "[FileLogService] ". The line is redacted first:
// stderr of a desktop app usually ends up in the persistent system journal.
void debugConsole(const QString& line);

// Receives the redacted lines in place of stderr while set (tests); empty restores stderr.
void setDebugConsoleSinkForTesting(std::function<void(const QString&)> sink);

} // namespace kestro
