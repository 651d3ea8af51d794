#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "player/models/audio_device.h"
#include "player/models/audio_params.h"
#include "player/models/playlist.h"
#include "player/models/playlist_mode.h"
#include "player/models/track.h"
#include "player/models/video_params.h"

namespace kestro::velune {

// The binding's snapshot of one player (not the playback session's PlayerState). Replaced whole
// on every change.
struct PlayerState {
    Playlist playlist;
    bool playing = false;
    bool completed = false;
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    double volume = 100.0;
    double rate = 1.0;
    double pitch = 1.0;
    bool buffering = false;
    // Cached time ahead of the position.
    std::chrono::microseconds buffer{0};
    double bufferingPercentage = 0.0;
    PlaylistMode playlistMode = PlaylistMode::none;
    bool shuffle = false;
    AudioParams audioParams;
    VideoParams videoParams;
    std::optional<double> audioBitrate;
    AudioDevice audioDevice;
    std::vector<AudioDevice> audioDevices = {AudioDevice{}};
    Track track;
    Tracks tracks;
    std::optional<int> width;
    std::optional<int> height;
    // The primary and the secondary subtitle line.
    std::array<QString, 2> subtitle;

    // Fields given replace, the others stay; an absent optional keeps the old value, so only a
    // default state clears one. Pitch, playlist mode and shuffle always come back at their
    // defaults.
    struct Changes {
        std::optional<Playlist> playlist;
        std::optional<bool> playing;
        std::optional<bool> completed;
        std::optional<std::chrono::microseconds> position;
        std::optional<std::chrono::microseconds> duration;
        std::optional<double> volume;
        std::optional<double> rate;
        std::optional<bool> buffering;
        std::optional<std::chrono::microseconds> buffer;
        std::optional<double> bufferingPercentage;
        std::optional<AudioParams> audioParams;
        std::optional<VideoParams> videoParams;
        std::optional<double> audioBitrate;
        std::optional<AudioDevice> audioDevice;
        std::optional<std::vector<AudioDevice>> audioDevices;
        std::optional<Track> track;
        std::optional<Tracks> tracks;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<std::array<QString, 2>> subtitle;
    };
    PlayerState copyWith(Changes changes) const;

    bool operator==(const PlayerState&) const = default;
    // "Player(playlist: ..., ..., subtitle: [..., ...])", bufferingPercentage before buffer.
    QString toString() const;
};

} // namespace kestro::velune
