#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/thumbnail/engine/grab_types.h"

namespace kestro {

using ThumbnailMessage = nlohmann::ordered_json;

// A job map without "url" or "output", or a message of the wrong shape.
class ThumbnailMessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One unit of work, as the generator fills it and the worker reads it (keys "url", "output",
// "headers", "stream_lavf", "demuxer_lavf", "position", "still").
struct MpvThumbnailJob {
    QString url;
    QString output;
    QStringList headers;
    std::optional<QString> streamLavf;
    std::optional<QString> demuxerLavf;
    std::optional<double> position;
    bool still = false;

    ThumbnailMessage toMap() const;
    static MpvThumbnailJob fromMap(const ThumbnailMessage& map); // throws ThumbnailMessageError
    // The short-side bound is 1080 for a still, 360 for a thumbnail.
    GrabRequest toRequest() const;
    bool operator==(const MpvThumbnailJob&) const = default;
};

// A grab's result without its frame, and what the worker adds.
struct MpvThumbnailJobResult {
    GrabResult grab;
    bool written = false;
    std::int64_t handleSerial = 0;
    std::int64_t encodeMs = 0;
    QStringList failedOptions;

    static MpvThumbnailJobResult statusOnly(GrabStatus status);
    ThumbnailMessage toMap() const;
    // Missing or strange values read as their defaults; a strange status as loadFailed.
    static MpvThumbnailJobResult fromMap(const ThumbnailMessage& map);
    bool operator==(const MpvThumbnailJobResult&) const = default;
};

ThumbnailMessage statusOnlyResultMap(GrabStatus status);

// What a worker process is started with.
struct MpvWorkerConfig {
    QString libraryPath;
    int decoderThreads = 2;
    int jobsPerEngine = 50;
    GrabDeadlines deadlines = kGrabDeadlines;
    std::optional<QString> markerPath;
    QString markerHead; // the app's build number

    ThumbnailMessage toMap() const;
    static MpvWorkerConfig fromMap(const ThumbnailMessage& map);
    bool operator==(const MpvWorkerConfig&) const = default;
};

// The in-flight marker's text: the head, a line feed, the process id.
QString thumbnailMarkerContent(const QString& head, std::int64_t pid);

// Messages between the owner and a worker process are JSON lists, each framed by a 4-byte
// big-endian length. A frame longer than this is a broken stream.
inline constexpr std::uint32_t kMaxThumbnailFrameBytes = 1u << 20;
QByteArray encodeThumbnailFrame(const ThumbnailMessage& message);

// Cuts a byte stream into messages.
class ThumbnailFrameReader {
public:
    void append(const QByteArray& bytes);
    // The next whole message, if one is complete. Throws ThumbnailMessageError on a frame that is
    // too long or not JSON.
    std::optional<ThumbnailMessage> next();

private:
    QByteArray buffer_;
};

} // namespace kestro
