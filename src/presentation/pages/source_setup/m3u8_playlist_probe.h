#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "domain/sources/m3u8/m3u8_type_detector.h"
#include "presentation/pages/source_setup/source_form_rules.h"

namespace kestro {

// What the IPTV form's "Test Playlist" found.
struct M3u8ProbeResult {
    bool succeeded = false;
    // "Playlist loaded successfully!", "Direct video stream detected" or "Failed: " + reason.
    QString message;
    // Kept for a channel list or an HLS playlist; none after a failure. A channel list's
    // playlist is not in it: the form shows only its summary, below.
    std::optional<M3u8DetectionResult> detection;
    // Only for a channel list.
    std::optional<M3u8PlaylistSummary> playlist;
    // What an empty name field takes: the list's own name or the stream's suggested one.
    std::optional<QString> suggestedName;
};

// A video or audio content type other than an HLS playlist's: the URL is a live stream, which
// never ends, so the test refuses it at its headers instead of downloading it.
bool isStreamContentType(const QString& contentType);

// Downloads the URL with the adapter's client options (the user agent as typed), decodes and
// classifies it off the UI thread. Every failure ends as a result, never a throw.
QCoro::Task<M3u8ProbeResult> probeM3u8Playlist(M3u8FormFields fields);

} // namespace kestro
