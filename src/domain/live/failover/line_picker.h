#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/live/failover/line_health_registry.h"

namespace kestro {

// How a line was chosen: the remembered line, the first clean line in playlist order, the
// least-bad penalised line, a line whose picture cannot be decoded, or nothing applied (line 0).
enum class LinePickVia { memory, order, degraded, undecodable, fallback };
QString toString(LinePickVia via);

struct LinePick {
    int lineIndex = 0;
    LinePickVia via = LinePickVia::fallback;
    std::optional<Penalty> penalty; // when chosen despite one

    bool operator==(const LinePick&) const = default;
    // "LinePick(2, order)".
    QString toString() const;
};

// Where to start a channel: the remembered line when it is clean, else the first clean line,
// else the least-bad penalised one, else a sound-only line. Never fails.
LinePick pickStartLine(LineHealthRegistry& registry, const std::optional<QString>& preferredUrl,
                       const QStringList& lines);

// Where to go when the current line fails: the first clean line not excluded, then (with
// allowDegraded) the least-bad penalised one, then (with allowUndecodable) a sound-only line.
std::optional<LinePick> pickNextLine(bool allowDegraded, const QString& currentUrl,
                                     LineHealthRegistry& registry, const QSet<QString>& excluded,
                                     const QStringList& lines, bool allowUndecodable = false);

} // namespace kestro
