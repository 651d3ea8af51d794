#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "toolkit/state/notifier.h"

namespace kestro {

// How much of a playlist has arrived while an IPTV source opens.
struct LiveOpenProgress {
    qint64 received = 0;
    std::optional<qint64> total; // absent while the size is unknown

    bool operator==(const LiveOpenProgress&) const = default;
    // "LiveOpenProgress(1536/?)".
    QString toString() const;
};

// The opening's progress as the loader reports it; none before the first report.
using LiveOpenProgressNotifier = ValueNotifier<std::optional<LiveOpenProgress>>;

} // namespace kestro
