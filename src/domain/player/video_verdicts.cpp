/*
 * Turns the verdict values of video playback into text, and makes one of them usable as a hash
 * key. An enumeration prints as "Type.value", while the structs nest: a VideoRouteChange wraps the
 * text of its VideoRouteVerdict, which embeds the text of the UnsupportedVideo it holds. Nothing
 * here keeps state, so the functions can be called in any order.
 */
#include "domain/player/video_verdicts.h"

#include <QHashFunctions>

namespace kestro {

// Kind and codec are mixed into the seed together. Values that compare equal must also hash equal,
// so a field may join the hash only if equality compares it too.
size_t qHash(const UnsupportedVideo& unsupported, size_t seed) {
    return qHashMulti(seed, static_cast<int>(unsupported.kind), unsupported.codec);
}

// The lines `a` and `b c` give `"a" "b c"`, and an empty list gives an empty string. Quotes inside
// a line are not escaped, so the result is for reading, not for parsing back.
QString quotedLines(const QStringList& lines) {
    QStringList quoted;
    for (const QString& line : lines)
        quoted << u'"' + line + u'"';
    return quoted.join(u' ');
}

QString toString(PictureCheck check) {
    switch (check) {
    case PictureCheck::pending:
        return QStringLiteral("PictureCheck.pending");
    case PictureCheck::picture:
        return QStringLiteral("PictureCheck.picture");
    case PictureCheck::noPicture:
        return QStringLiteral("PictureCheck.noPicture");
    // The last enumerator leaves the switch for the final return, so every path returns a text.
    // Without a default label, a compiler can still warn about an enumerator that has no case. The
    // other switches here follow the same pattern.
    case PictureCheck::undecodable:
        break;
    }
    return QStringLiteral("PictureCheck.undecodable");
}

QString toString(VideoRoute route) {
    return route == VideoRoute::direct ? QStringLiteral("VideoRoute.direct")
                                       : QStringLiteral("VideoRoute.unsupported");
}

// The optional alone chooses the word, by the same test as route(), so text and route cannot
// disagree.
QString VideoRouteVerdict::toString() const {
    QString text = QStringLiteral("VideoRouteVerdict(") +
                   (unsupported ? QStringLiteral("unsupported") : QStringLiteral("direct"));
    if (unsupported)
        text += QStringLiteral(", ") + unsupported->toString();
    if (provisional)
        text += QStringLiteral(", provisional");
    return text + u')';
}

// The url is left out although equality compares it, so two changes that print alike may still
// differ.
QString VideoRouteChange::toString() const {
    return QStringLiteral("VideoRouteChange(") + verdict.toString() + u')';
}

QString toString(HwdecState state) {
    switch (state) {
    case HwdecState::unknown:
        return QStringLiteral("HwdecState.unknown");
    case HwdecState::hardware:
        return QStringLiteral("HwdecState.hardware");
    case HwdecState::softwareFallback:
        break;
    }
    return QStringLiteral("HwdecState.softwareFallback");
}

QString toString(GpuFallbackState state) {
    switch (state) {
    case GpuFallbackState::none:
        return QStringLiteral("GpuFallbackState.none");
    case GpuFallbackState::unavailable:
        return QStringLiteral("GpuFallbackState.unavailable");
    // The type prefix tells this apart from the "undecodable" of PictureCheck and of
    // UndecodableJudgement.
    case GpuFallbackState::undecodable:
        return QStringLiteral("GpuFallbackState.undecodable");
    case GpuFallbackState::active:
        return QStringLiteral("GpuFallbackState.active");
    case GpuFallbackState::failed:
        break;
    }
    return QStringLiteral("GpuFallbackState.failed");
}

QString toString(DecoderFallbackOutcome outcome) {
    switch (outcome) {
    case DecoderFallbackOutcome::recovered:
        return QStringLiteral("DecoderFallbackOutcome.recovered");
    case DecoderFallbackOutcome::failed:
        return QStringLiteral("DecoderFallbackOutcome.failed");
    case DecoderFallbackOutcome::looping:
        return QStringLiteral("DecoderFallbackOutcome.looping");
    case DecoderFallbackOutcome::superseded:
        break;
    }
    return QStringLiteral("DecoderFallbackOutcome.superseded");
}

QString toString(LoadErrorFate fate) {
    switch (fate) {
    case LoadErrorFate::publish:
        return QStringLiteral("LoadErrorFate.publish");
    case LoadErrorFate::hold:
        return QStringLiteral("LoadErrorFate.hold");
    case LoadErrorFate::drop:
        break;
    }
    return QStringLiteral("LoadErrorFate.drop");
}

QString toString(UndecodableJudgement judgement) {
    switch (judgement) {
    case UndecodableJudgement::decodes:
        return QStringLiteral("UndecodableJudgement.decodes");
    case UndecodableJudgement::fileGone:
        return QStringLiteral("UndecodableJudgement.fileGone");
    case UndecodableJudgement::undecodable:
        break;
    }
    return QStringLiteral("UndecodableJudgement.undecodable");
}

} // namespace kestro
