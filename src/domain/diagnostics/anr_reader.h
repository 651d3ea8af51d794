#pragma once

#include <QString>
#include <optional>

namespace kestro {

// The first 15 lines of the main thread's stack in an ANR trace; none without a "main" thread.
std::optional<QString> summarizeAnrMainThread(const QString& trace);
// The main thread's first app frame with a resolved symbol, else the first app frame once three
// unresolved ones were seen or the stack ended; frames under /apex/ and /system/ never count.
std::optional<QString> anrTopNativeFrame(const QString& trace);

} // namespace kestro
