#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace kestro {

// The verdicts on a file's picture that the session's state carries; the verdict machinery
// sets them.

// No decoder for the video.
struct VideoUndecodable {
    // Lower case; empty when unknown.
    QString codec;
    std::optional<int> bitDepth;
    // The decoder failed after frames had been decoded.
    bool midStream = false;

    bool operator==(const VideoUndecodable&) const = default;
    // "VideoUndecodable(hevc 10-bit, mid-stream)", "?" for an unknown codec.
    QString toString() const;
};

enum class UnsupportedVideoKind { codec, unknownRealVideo, unrecognizedFormat };

// Why no engine here can show the video.
struct UnsupportedVideo {
    QString codec;
    UnsupportedVideoKind kind = UnsupportedVideoKind::codec;

    bool operator==(const UnsupportedVideo&) const = default;
    // "unrecognized format", "unknown RealVideo", the codec or "unnamed codec".
    QString toString() const;
};

// The engine ended the current file with an error.
struct FileEndError {
    // A negative libmpv error number.
    int error = 0;
    // The picture verdict known when the file ended.
    std::optional<VideoUndecodable> picture;

    bool operator==(const FileEndError&) const = default;
    // "FileEndError(-13 loading failed, VideoUndecodable(?))"
    QString toString() const;
};

// Where decoding runs but no picture comes out.
enum class NoPictureOutput { videoPlane, texture };
QString toString(NoPictureOutput output); // "NoPictureOutput.texture"

class PlayerStateCopy;

// The playback session's snapshot. It has no value equality on purpose: every publication
// notifies, and the session throttles the position itself.
struct PlayerState {
    bool isPlaying = false;
    // Buffering while playing.
    bool isBuffering = false;
    bool isCompleted = false;
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    // The demuxer cache's end.
    std::chrono::microseconds buffer{0};
    // 0.0 to 1.0.
    double volume = 1.0;
    double playbackSpeed = 1.0;
    std::optional<QString> error;
    std::optional<QString> currentMediaTitle;
    // As given to open, before any file-URI conversion.
    std::optional<QString> currentMediaUrl;
    QStringList subtitleText;
    std::optional<int> videoWidth;
    std::optional<int> videoHeight;
    // Bytes per second.
    std::optional<double> networkSpeed;
    std::optional<NoPictureOutput> noPictureOutput;
    std::optional<UnsupportedVideo> unsupportedVideoCodec;
    std::optional<VideoUndecodable> videoUndecodable;
    std::optional<FileEndError> fileEndError;
    bool isMuted = false;
    bool textureCanvas = false;
    bool subtitleEffectsSimplified = false;

    // A copy to change: fields not given keep their value, except the error, which is gone
    // unless given again.
    PlayerStateCopy copyWith() const;

    // "05:07" below an hour, "01:02:05" from one hour up.
    QString formattedPosition() const;
    QString formattedDuration() const;
    // Position over duration in whole milliseconds; 0.0 below a 1 ms duration.
    double progress() const;
    double bufferProgress() const;
    // "1.5 MB/s", "3 KB/s", "512 B/s"; empty without a speed above zero.
    QString formattedNetworkSpeed() const;
};

// The builder copyWith hands out. A clear flag wins over a value given for the same field.
class PlayerStateCopy {
public:
    explicit PlayerStateCopy(const PlayerState& from);

    PlayerStateCopy& isPlaying(bool value);
    PlayerStateCopy& isBuffering(bool value);
    PlayerStateCopy& isCompleted(bool value);
    PlayerStateCopy& position(std::chrono::microseconds value);
    PlayerStateCopy& duration(std::chrono::microseconds value);
    PlayerStateCopy& buffer(std::chrono::microseconds value);
    PlayerStateCopy& volume(double value);
    PlayerStateCopy& playbackSpeed(double value);
    // None means none: the error is the one field a copy does not carry over.
    PlayerStateCopy& error(std::optional<QString> value);
    PlayerStateCopy& currentMediaTitle(std::optional<QString> value);
    PlayerStateCopy& currentMediaUrl(std::optional<QString> value);
    PlayerStateCopy& subtitleText(QStringList value);
    PlayerStateCopy& videoWidth(std::optional<int> value);
    PlayerStateCopy& videoHeight(std::optional<int> value);
    PlayerStateCopy& networkSpeed(std::optional<double> value);
    PlayerStateCopy& noPictureOutput(std::optional<NoPictureOutput> value);
    PlayerStateCopy& unsupportedVideoCodec(std::optional<UnsupportedVideo> value);
    PlayerStateCopy& videoUndecodable(std::optional<VideoUndecodable> value);
    PlayerStateCopy& fileEndError(std::optional<FileEndError> value);
    PlayerStateCopy& isMuted(bool value);
    PlayerStateCopy& textureCanvas(bool value);
    PlayerStateCopy& subtitleEffectsSimplified(bool value);

    // URL and title both.
    PlayerStateCopy& clearCurrentMedia();
    PlayerStateCopy& clearNetworkSpeed();
    PlayerStateCopy& clearNoPictureOutput();
    PlayerStateCopy& clearUnsupportedVideoCodec();
    PlayerStateCopy& clearVideoUndecodable();
    PlayerStateCopy& clearFileEndError();

    PlayerState build() const;
    operator PlayerState() const { return build(); }

private:
    PlayerState next_;
    bool clearCurrentMedia_ = false;
    bool clearNetworkSpeed_ = false;
    bool clearNoPictureOutput_ = false;
    bool clearUnsupportedVideoCodec_ = false;
    bool clearVideoUndecodable_ = false;
    bool clearFileEndError_ = false;
};

// Whole hours, minutes and seconds, each at least two digits: "59:59", "100:00:00".
QString formatPlaybackDuration(std::chrono::microseconds duration);
// Whole milliseconds of `part` over those of `whole`; 0.0 when `whole` is below 1 ms.
double playbackFraction(std::chrono::microseconds part, std::chrono::microseconds whole);

} // namespace kestro
