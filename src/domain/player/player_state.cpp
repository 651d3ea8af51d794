/*
 * Turns playback verdicts, times and speeds into text and builds changed copies of the session's
 * state. copyWith puts a copy of the whole snapshot into a builder; the setters write to that copy
 * and return the builder for chaining, while the clear calls just raise flags. build applies the
 * flags last and returns the result, so the snapshot it started from stays as it was.
 */
#include "domain/player/player_state.h"

#include <utility>

namespace kestro {

namespace {
using std::chrono::microseconds;

QString twoDigits(qint64 value) {
    // Two is the least width, not a limit: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// An absent value keeps the old one.
template <typename T> void keepUnlessGiven(std::optional<T>& field, std::optional<T> value) {
    // Passing none therefore cannot empty a field; that takes the matching clear call.
    if (value)
        field = std::move(value);
}
} // namespace

QString VideoUndecodable::toString() const {
    // The parts are independent: an empty codec with a depth of 8 gives "VideoUndecodable(?
    // 8-bit)".
    QString text =
        QStringLiteral("VideoUndecodable(") + (codec.isEmpty() ? QStringLiteral("?") : codec);
    if (bitDepth)
        text += QStringLiteral(" %1-bit").arg(*bitDepth);
    if (midStream)
        text += QStringLiteral(", mid-stream");
    return text + u')';
}

QString UnsupportedVideo::toString() const {
    // The codec text counts for the codec kind alone, which leaves the switch to be named below;
    // the other two kinds ignore it.
    switch (kind) {
    case UnsupportedVideoKind::unrecognizedFormat:
        return QStringLiteral("unrecognized format");
    case UnsupportedVideoKind::unknownRealVideo:
        return QStringLiteral("unknown RealVideo");
    case UnsupportedVideoKind::codec:
        break;
    }
    return codec.isEmpty() ? QStringLiteral("unnamed codec") : codec;
}

QString FileEndError::toString() const {
    // Stays empty for other numbers, so -5 without a picture verdict prints "FileEndError(-5)".
    QString suffix;
    if (error == -16)
        suffix = QStringLiteral(" nothing to play");
    else if (error == -17)
        suffix = QStringLiteral(" unknown format");
    else if (error == -13)
        suffix = QStringLiteral(" loading failed");
    QString text = QStringLiteral("FileEndError(") + QString::number(error) + suffix;
    if (picture)
        text += QStringLiteral(", ") + picture->toString();
    return text + u')';
}

QString toString(NoPictureOutput output) {
    return output == NoPictureOutput::videoPlane ? QStringLiteral("NoPictureOutput.videoPlane")
                                                 : QStringLiteral("NoPictureOutput.texture");
}

QString formatPlaybackDuration(microseconds duration) {
    // duration_cast cuts towards zero, so a second shows once it is complete. 3725.9 s gives
    // totals of 3725 seconds, 62 minutes and 1 hour.
    const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const qint64 hours = std::chrono::duration_cast<std::chrono::hours>(duration).count();
    // Each total gives up what the next larger unit already covers: 62 - 60 leaves 2 minutes and
    // 3725 - 3720 leaves 5 seconds, hence "02:05" before the hour is added.
    const QString minutesAndSeconds =
        twoDigits(totalMinutes - 60 * hours) + u':' + twoDigits(totalSeconds - 60 * totalMinutes);
    if (hours < 1)
        return minutesAndSeconds;
    return twoDigits(hours) + u':' + minutesAndSeconds;
}

double playbackFraction(microseconds part, microseconds whole) {
    // Checked after the cut to milliseconds: 999 microseconds become 0 here and must not reach the
    // division. A negative length also ends up with 0.0.
    const qint64 wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(whole).count();
    if (wholeMs < 1)
        return 0.0;
    const qint64 partMs = std::chrono::duration_cast<std::chrono::milliseconds>(part).count();
    // The ratio is not clamped: a part of 6 s over a whole of 5 s gives 1.2.
    return static_cast<double>(partMs) / static_cast<double>(wholeMs);
}

PlayerStateCopy PlayerState::copyWith() const {
    return PlayerStateCopy(*this);
}

QString PlayerState::formattedPosition() const {
    return formatPlaybackDuration(position);
}

QString PlayerState::formattedDuration() const {
    return formatPlaybackDuration(duration);
}

double PlayerState::progress() const {
    return playbackFraction(position, duration);
}

double PlayerState::bufferProgress() const {
    return playbackFraction(buffer, duration);
}

QString PlayerState::formattedNetworkSpeed() const {
    if (!networkSpeed || *networkSpeed <= 0)
        return {};
    const double speed = *networkSpeed;
    // Units step by 1024, and the largest one reached is used: 2621440 bytes per second is 2.5
    // times 1024 * 1024 and shows as "2.5 MB/s". Only megabytes keep a decimal; the smaller units
    // are rounded to whole numbers.
    if (speed >= 1024.0 * 1024.0)
        return QString::number(speed / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB/s");
    if (speed >= 1024.0)
        return QString::number(speed / 1024.0, 'f', 0) + QStringLiteral(" KB/s");
    return QString::number(speed, 'f', 0) + QStringLiteral(" B/s");
}

PlayerStateCopy::PlayerStateCopy(const PlayerState& from) : next_(from) {
    // Dropping the error once here is what makes it vanish from a copy: copyWith().isPlaying(true)
    // yields a state without one, even if the source had an error.
    next_.error.reset();
}

PlayerStateCopy& PlayerStateCopy::isPlaying(bool value) {
    next_.isPlaying = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::isBuffering(bool value) {
    next_.isBuffering = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::isCompleted(bool value) {
    next_.isCompleted = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::position(microseconds value) {
    next_.position = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::duration(microseconds value) {
    next_.duration = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::buffer(microseconds value) {
    next_.buffer = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::volume(double value) {
    next_.volume = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::playbackSpeed(double value) {
    next_.playbackSpeed = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::error(std::optional<QString> value) {
    // Assigned directly, unlike the optional fields below, so a later call with none removes an
    // error given earlier in the chain.
    next_.error = std::move(value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::currentMediaTitle(std::optional<QString> value) {
    // None keeps the present title, so a caller can pass on an optional it may not have filled.
    keepUnlessGiven(next_.currentMediaTitle, std::move(value));
    return *this;
}
PlayerStateCopy& PlayerStateCopy::currentMediaUrl(std::optional<QString> value) {
    keepUnlessGiven(next_.currentMediaUrl, std::move(value));
    return *this;
}
PlayerStateCopy& PlayerStateCopy::subtitleText(QStringList value) {
    next_.subtitleText = std::move(value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::videoWidth(std::optional<int> value) {
    keepUnlessGiven(next_.videoWidth, value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::videoHeight(std::optional<int> value) {
    keepUnlessGiven(next_.videoHeight, value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::networkSpeed(std::optional<double> value) {
    keepUnlessGiven(next_.networkSpeed, value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::noPictureOutput(std::optional<NoPictureOutput> value) {
    keepUnlessGiven(next_.noPictureOutput, value);
    return *this;
}
PlayerStateCopy& PlayerStateCopy::unsupportedVideoCodec(std::optional<UnsupportedVideo> value) {
    keepUnlessGiven(next_.unsupportedVideoCodec, std::move(value));
    return *this;
}
PlayerStateCopy& PlayerStateCopy::videoUndecodable(std::optional<VideoUndecodable> value) {
    keepUnlessGiven(next_.videoUndecodable, std::move(value));
    return *this;
}
PlayerStateCopy& PlayerStateCopy::fileEndError(std::optional<FileEndError> value) {
    keepUnlessGiven(next_.fileEndError, std::move(value));
    return *this;
}
PlayerStateCopy& PlayerStateCopy::isMuted(bool value) {
    next_.isMuted = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::textureCanvas(bool value) {
    next_.textureCanvas = value;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::subtitleEffectsSimplified(bool value) {
    next_.subtitleEffectsSimplified = value;
    return *this;
}

PlayerStateCopy& PlayerStateCopy::clearCurrentMedia() {
    // Just noted until build, so it makes no difference whether the clear call comes before or
    // after a setter. No call lowers the flag again.
    clearCurrentMedia_ = true;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::clearNetworkSpeed() {
    clearNetworkSpeed_ = true;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::clearNoPictureOutput() {
    clearNoPictureOutput_ = true;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::clearUnsupportedVideoCodec() {
    clearUnsupportedVideoCodec_ = true;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::clearVideoUndecodable() {
    clearVideoUndecodable_ = true;
    return *this;
}
PlayerStateCopy& PlayerStateCopy::clearFileEndError() {
    clearFileEndError_ = true;
    return *this;
}

PlayerState PlayerStateCopy::build() const {
    // Working on a second copy leaves the builder unchanged, so build can be called again or the
    // chain continued afterwards.
    PlayerState state = next_;
    // The flags come after the values: a URL set after clearCurrentMedia() is still removed, along
    // with the title.
    if (clearCurrentMedia_) {
        state.currentMediaUrl.reset();
        state.currentMediaTitle.reset();
    }
    if (clearNetworkSpeed_)
        state.networkSpeed.reset();
    if (clearNoPictureOutput_)
        state.noPictureOutput.reset();
    if (clearUnsupportedVideoCodec_)
        state.unsupportedVideoCodec.reset();
    if (clearVideoUndecodable_)
        state.videoUndecodable.reset();
    if (clearFileEndError_)
        state.fileEndError.reset();
    return state;
}

} // namespace kestro
