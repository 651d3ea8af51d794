#pragma once

#include <QCoroTask>

namespace kestro {

class ProviderContainer;

// The one switch through which every screen turns bullet comments on or off. Switching them on
// while the language notice is still due (the system language is not Chinese and the notice
// was never acknowledged) first asks through that notice, a modal route; only "Enable" goes
// on, and acknowledges it. A second call while the notice is open answers the current value at
// once. Answers the value the switch holds afterwards; a failure to show the notice reaches
// the caller with the switch unchanged.
QCoro::Task<bool> setDanmakuEnabled(ProviderContainer& ref, bool enabled);

} // namespace kestro
