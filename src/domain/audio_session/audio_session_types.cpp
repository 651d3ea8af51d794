/*
 * Builds the metadata that a session shows for video items and live channels, and turns the
 * session value types into text. The two builders share one helper that trims a line and treats a
 * blank one as absent. Nothing here keeps state.
 */
#include "domain/audio_session/audio_session_types.h"

#include "player/models/value_text.h"

namespace kestro {

QString toName(TransportStatus status) {
    switch (status) {
    case TransportStatus::idle:
        return QStringLiteral("idle");
    case TransportStatus::buffering:
        return QStringLiteral("buffering");
    case TransportStatus::playing:
        return QStringLiteral("playing");
    case TransportStatus::paused:
        return QStringLiteral("paused");
    case TransportStatus::ended:
        return QStringLiteral("ended");
    }
    return {};
}

QString AudioSessionTransport::toString() const {
    return QStringLiteral("AudioSessionTransport(") + toName(status) + QStringLiteral(", ") +
           velune::value_text::of(position) + QStringLiteral(", x") + velune::value_text::of(rate) +
           QStringLiteral(", duration: ") +
           (duration ? velune::value_text::of(*duration) : QStringLiteral("null")) +
           QLatin1Char(')');
}

QString AudioSessionMetadata::toString() const {
    // Only the artwork's byte count is printed, and absent artwork reads as 0 B, the same as an
    // empty one.
    return QStringLiteral("AudioSessionMetadata(isLive: ") + velune::value_text::of(isLive) +
           QStringLiteral(", artwork: ") + QString::number(artwork ? artwork->size() : 0) +
           QStringLiteral(" B)");
}

QString AudioSessionActions::toString() const {
    return QStringLiteral("AudioSessionActions(next: ") + velune::value_text::of(next) +
           QStringLiteral(", previous: ") + velune::value_text::of(previous) +
           QStringLiteral(", seek: ") + velune::value_text::of(seek) + QLatin1Char(')');
}

namespace {

std::optional<QString> nonBlank(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// The title passes through untouched; only the second line is filtered. " Part 2 " becomes "Part
// 2", while "films/part2" leaves no second line at all.
AudioSessionMetadata vodSessionMetadata(const QString& title, const QString& subtitle) {
    std::optional<QString> second = nonBlank(subtitle);
    if (second && (second->contains(QLatin1Char('/')) || second->contains(QLatin1Char('\\'))))
        second.reset();
    return {title, second, std::nullopt, false};
}

// A programme title of only spaces counts as missing, so "  " with the group " News " shows
// "News"; when both are blank the second line is absent.
AudioSessionMetadata liveSessionMetadata(const QString& title, const QString& group,
                                         const QString& programmeTitle) {
    std::optional<QString> second = nonBlank(programmeTitle);
    if (!second)
        second = nonBlank(group);
    return {title, second, std::nullopt, true};
}

} // namespace kestro
