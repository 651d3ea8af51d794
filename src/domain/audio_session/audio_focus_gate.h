#pragma once

#include <functional>

#include "domain/remote_flags/flag_catalogue.h"

namespace kestro {

// The remote switch "audio_focus_gate": with it on, a refusal of audio focus stands; off,
// playback goes ahead anyway. On by default and supported everywhere.
struct AudioFocusGateSwitch {
    // The remote verdict for the flag; empty asks the remote-flags runtime.
    std::function<RemoteVerdict()> remoteVerdict;

    static AudioFocusGateSwitch& instance();

    // Decides the switch and records the decision on the runtime.
    static FlagDecision decide();
};

} // namespace kestro
