#pragma once

#include <QString>

namespace kestro {

// The live player's preference keys.
namespace LivePlayerKeys {
// Seconds of trouble before the failover switches lines; 0 is off. The source switcher stores
// it, the live page reads it at start.
inline const QString autoSwitchTimeout = QStringLiteral("iptv_auto_switch_timeout");
} // namespace LivePlayerKeys

inline constexpr int kLivePlayerDefaultAutoSwitchSeconds = 5;

} // namespace kestro
