/*
 * Closes a player's channels and binds the subscribable streams to them. Both work on the same
 * PlayerStreamControllers, so closing there ends what was subscribed through PlayerStream.
 */
#include "player/models/player_stream.h"

namespace kestro::velune {

void PlayerStreamControllers::closeAll() {
    playlist.close();
    playing.close();
    completed.close();
    position.close();
    duration.close();
    volume.close();
    rate.close();
    pitch.close();
    buffering.close();
    bufferingPercentage.close();
    buffer.close();
    playlistMode.close();
    shuffle.close();
    audioParams.close();
    videoParams.close();
    audioBitrate.close();
    audioDevice.close();
    audioDevices.close();
    track.close();
    tracks.close();
    width.close();
    height.close();
    subtitle.close();
    // Still open while the listeners above are told they are done, so a message added from their
    // callbacks gets through.
    log.close();
    error.close();
}

// Each stream keeps a plain pointer to its channel, so the controllers must outlive this object.
// The flag is distinct.
PlayerStream::PlayerStream(PlayerStreamControllers& c)
    : playlist(c.playlist, true), playing(c.playing, true), completed(c.completed, true),
      position(c.position, true), duration(c.duration, true), volume(c.volume, true),
      rate(c.rate, true), buffering(c.buffering, true), buffer(c.buffer, true),
      videoParams(c.videoParams, false), audioBitrate(c.audioBitrate, true), track(c.track, true),
      tracks(c.tracks, true), width(c.width, true), height(c.height, true),
      subtitle(c.subtitle, true), log(c.log, false), error(c.error, false) {}

} // namespace kestro::velune
