#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/live/failover/live_failover_controller.h"

namespace kestro {

// What the live page is waiting for: nothing, a reconnect of the line, or a new round after one
// that had played or one that had not.
enum class LiveRetryWait { none, inPlace, backoffPlayed, backoffDead };

// A 0-based line index to that line's label.
using LineLabelOf = std::function<QString(int)>;

// The notice of a switch, or of staying on a poor line when it is announced; none otherwise.
std::optional<QString> liveFailoverNotice(const LiveEvent& decision, int currentLine,
                                          const LineLabelOf& lineLabelOf);
// The text of a pending reconnect or round; empty while nothing is pending.
QString liveReconnectText(const QString& label, LiveRetryWait wait);
// The label of line `index`: its own label when it has one (an empty one too), else "Line n".
// `ownLabel` is absent when the line does not exist or has no label.
QString liveLineLabel(const std::optional<QString>& ownLabel, int index);

// The short status shown beside a line, from its active penalty.
enum class LineStatusView { unreachable, stalling, dropped };
std::optional<LineStatusView> lineStatusOf(const std::optional<PenaltyView>& penalty);
std::optional<LineStatusView> lineStatusOf(PenaltyKind kind);
QString label(LineStatusView status);

} // namespace kestro
