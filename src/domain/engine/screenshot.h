#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

#include "mpv/mpv_node.h"

namespace kestro {

namespace velune {
class Player;
}

// The quality every still of the playing video is encoded with.
inline constexpr int kScreenshotJpegQuality = 90;

// The current video frame of a native player, without subtitles or on-screen display, as JPEG
// at the video's own size. The grab and the encoding run in a one-shot worker on a client of
// the player's core; only the JPEG bytes come back. Nothing for a player of another kind, a
// core that is gone, a refused command or a frame that fails the checks.
// VeluneNotInitializedError when the binding has not found libmpv.
QCoro::Task<std::optional<QByteArray>> screenshotPlayerJpeg(velune::Player* player);

// The three-channel image of a "screenshot-raw" answer: a map with integer "w", "h" and
// "stride", a byte array "data" of "bgr0" rows (blue, green, red, ignored) and an optional
// "format" that must then be "bgr0". Nothing when any of that or the sizes do not hold.
std::optional<QImage> rawScreenshotImage(const velune::MpvValue& raw);
// That image as JPEG at the quality; nothing when the frame fails the checks.
std::optional<QByteArray> encodeRawScreenshot(const velune::MpvValue& raw, int quality);

// Whether an engine error line is one of libmpv's own screenshot failures (the session does
// not take those for playback errors).
bool isScreenshotFailureLine(const QString& line);

} // namespace kestro
