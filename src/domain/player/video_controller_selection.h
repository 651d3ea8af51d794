#pragma once

#include "domain/player/player_notifier.h"
#include "toolkit/state/notifier.h"

namespace kestro {

namespace velune {
class VideoController;
}

// The shared player's texture video output, for the views that place the texture: the
// session's controller, or none while the native plane is the output. Follows the session's
// state and output path. The session must outlive it (the registry disposes it first).
class VideoControllerSelection : public Notifier<velune::VideoController*> {
public:
    explicit VideoControllerSelection(PlayerNotifier& player);

private:
    void follow();

    PlayerNotifier* player_;
};

// Whether the output path draws on the native plane rather than into a texture.
bool isVideoPlanePath(MpvVideoOutputPath path);

} // namespace kestro
