/*
 * Publishes the player's texture controller, or null while the output path draws on the native
 * plane, by working the value out afresh on each of two player signals.
 */
#include "domain/player/video_controller_selection.h"

namespace kestro {

bool isVideoPlanePath(MpvVideoOutputPath path) {
    switch (path) {
    case MpvVideoOutputPath::videoPlaneEmbed:
    case MpvVideoOutputPath::videoPlaneOsd:
    case MpvVideoOutputPath::videoPlaneGpu:
        return true;
    default:
        return false;
    }
}

VideoControllerSelection::VideoControllerSelection(PlayerNotifier& player)
    : Notifier<velune::VideoController*>(nullptr), player_(&player) {
    QObject::connect(&player, &NotifierBase::changed, this, [this] { follow(); });
    QObject::connect(&player, &PlayerNotifier::changes, this, [this] { follow(); });
    // Publishes the first value, since the connections above report later changes only.
    follow();
}

void VideoControllerSelection::follow() {
    publish(isVideoPlanePath(player_->outputPath()) ? nullptr : player_->videoController());
}

} // namespace kestro
