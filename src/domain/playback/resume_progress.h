#pragma once

#include <QtGlobal>
#include <optional>

namespace kestro {

// How full a progress bar is.
struct ResumeProgress {
    // 1 when finished or from 90 %; the share from 2 % past 5 s; none otherwise and for a
    // duration of 0 ms or less.
    static std::optional<double> fraction(bool finished, qint64 positionMs, qint64 durationMs);
};

} // namespace kestro
