/*
 * Forwards volume reads and writes to the two given functions and keeps no volume itself.
 */
#include "domain/player/playback_io.h"

#include <algorithm>
#include <utility>

namespace kestro {

PlaybackIO PlaybackIO::platform(VolumeReader readVolume, VolumeWriter writeVolume) {
    return PlaybackIO(std::move(readVolume), std::move(writeVolume));
}

PlaybackIO::PlaybackIO(VolumeReader readVolume, VolumeWriter writeVolume)
    : readVolume_(std::move(readVolume)), writeVolume_(std::move(writeVolume)) {}

QCoro::Task<> PlaybackIO::setVolume(double volume) {
    // 1.3 reaches the writer as 1.0; an exception from the writer reaches the awaiting caller.
    QCoro::Task<> writing = writeVolume_(std::clamp(volume, 0.0, 1.0));
    co_await std::move(writing);
}

} // namespace kestro
