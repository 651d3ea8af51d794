/*
 * Settles whether the audio focus gate is on by feeding a remote verdict to decideFlag and
 * recording the outcome on the runtime.
 */
#include "domain/audio_session/audio_focus_gate.h"

#include "domain/remote_flags/remote_flags_runtime.h"

namespace kestro {

AudioFocusGateSwitch& AudioFocusGateSwitch::instance() {
    static AudioFocusGateSwitch gate;
    return gate;
}

FlagDecision AudioFocusGateSwitch::decide() {
    const RemoteFlag& flag = RemoteFlag::audioFocusGate;
    const auto& remoteVerdict = instance().remoteVerdict;
    // A set hook replaces only the verdict; the record below still goes to the shared runtime.
    const RemoteVerdict verdict =
        remoteVerdict ? remoteVerdict() : RemoteFlagsRuntime::instance().verdictFor(flag);
    const FlagDecision decision = decideFlag(true, verdict, true);
    RemoteFlagsRuntime::instance().record(flag, decision);
    return decision;
}

} // namespace kestro
