#pragma once

#include <QString>

namespace kestro {

// What diagnostics know of the engine's surroundings, in the statistics overlay's words. One
// per process. The native diagnostics channel that would tell them has no side on this
// platform, so both lines stay empty and the overlay shows neither row.
struct EngineEnvironment {
    // Supported ABIs joined with "," + " · proc " + the active ABI + " (64-bit)" or " (32-bit)".
    QString abiHudLine;
    // The number of CJK font files + ": " + up to four of their names.
    QString cjkFontsHudLine;

    static EngineEnvironment& instance() {
        static EngineEnvironment environment;
        return environment;
    }
};

} // namespace kestro
