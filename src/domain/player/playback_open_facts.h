#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/engine_load_report.h"

namespace kestro {

// What mpv settled on for the file that just opened; each field may be missing.
struct PlaybackOpenEngineFacts {
    std::optional<QString> hwdec; // "hwdec-current"
    std::optional<QString> codec; // "current-tracks/video/codec"
    std::optional<int> bits;      // the picture's bit depth
    std::optional<QString> ao;    // "current-ao"

    // Completes the codec (when the given one is not blank) and the bit depth where they are
    // missing; the rest stays.
    PlaybackOpenEngineFacts withVideo(std::optional<int> bits,
                                      const std::optional<QString>& codec) const;

    bool operator==(const PlaybackOpenEngineFacts&) const = default;
    // "PlaybackOpenEngineFacts(hwdec=vaapi codec=hevc bits=10 ao=null)", "null" when missing.
    QString toString() const;
};

size_t qHash(const PlaybackOpenEngineFacts& facts, size_t seed = 0);

// Reads mpv properties as texts; nothing when the read failed.
using EnginePropertyRead =
    std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList names)>;

// The properties the facts come from, in the order they are asked for.
QStringList playbackOpenFactKeys();

// Reads and parses the facts; any failure gives the empty facts.
QCoro::Task<PlaybackOpenEngineFacts> readPlaybackOpenEngineFacts(EnginePropertyRead read);
// Each property trimmed, blank or missing counting as none; nothing gives the empty facts.
PlaybackOpenEngineFacts parsePlaybackOpenFacts(const std::optional<MpvPropertyTexts>& texts);

// The hardware pixel format's depth, else the pixel format's, else the codec profile's.
std::optional<int> bitDepthOf(const QString& codec, const QString& profile,
                              const QString& hardwarePixelFormat, const QString& pixelFormat);
// 8 to 16, or none.
std::optional<int> bitDepthOfPixelFormat(const QString& format);
// Known H.264 and HEVC profiles only.
std::optional<int> bitDepthOfProfile(const QString& codec, const QString& profile);

// The load report lists a video track that is not a cover picture.
bool loadHasRealVideo(const EngineLoadReport& report);

} // namespace kestro
