/*
 * Turns the player page's failures, recovery stages and comment counts into display strings. The
 * functions keep no state; apart from the count they look their wording up with qtTrId at the
 * moment of the call, so a string already handed out does not follow a later language change.
 * playerErrorText hands over to unsupportedVideoText when there is a verdict on the video. Missing
 * input leads to a general wording rather than an empty text.
 */
#include "presentation/pages/player/player_page_texts.h"

#include <QStringList>

#include "core/logging/log_redaction.h"
#include "presentation/widgets/playback/video_texts.h"

namespace kestro {

QString openFailureMessage(OpenFailureKind kind) {
    switch (kind) {
    case OpenFailureKind::sourceMissing:
        return qtTrId("player.sourceRemoved");
    case OpenFailureKind::sourceError:
        return qtTrId("player.sourceOffline");
    case OpenFailureKind::streamServerUnavailable:
        return qtTrId("player.smbPrepareFailed");
    case OpenFailureKind::smbUnsupported:
        return qtTrId("player.smbUnsupported");
    case OpenFailureKind::unrecognizedFormat:
        return qtTrId("player.unrecognizedFile");
    case OpenFailureKind::nothingToPlay:
        return qtTrId("player.nothingPlayable");
    case OpenFailureKind::fileUnreadable:
        return qtTrId("player.fileUnreadable");
    case OpenFailureKind::unsupportedVideoCodec:
    case OpenFailureKind::certificateRejected:
    case OpenFailureKind::credentialsUnavailable:
    case OpenFailureKind::videoUndecodableSilent:
    case OpenFailureKind::playerFailed:
        // These kinds share the general message here. They are listed instead of caught by a
        // default label, so a compiler that warns about unhandled enumerators can point out a
        // newly added kind.
        break;
    }
    return qtTrId("player.openFailed");
}

QString unsupportedVideoText(const std::optional<UnsupportedVideo>& unsupported) {
    // A codec verdict with a blank name would leave a hole in the message, so it gets the same
    // general text as no verdict.
    if (!unsupported ||
        (unsupported->kind == UnsupportedVideoKind::codec && unsupported->codec.trimmed().isEmpty()))
        return qtTrId("player.videoFormatUnsupported");
    if (unsupported->kind == UnsupportedVideoKind::unrecognizedFormat)
        return qtTrId("player.unrecognizedFile");
    const QString name = unsupported->kind == UnsupportedVideoKind::unknownRealVideo
                             ? qtTrId("player.unknownRealVideoCodec")
                             : videoCodecDisplayName(unsupported->codec);
    return qtTrId("player.videoCodecUnsupported").arg(name);
}

QString certificateRejectedMessage(const std::optional<TlsProbeResult>& probe, bool isWebdav) {
    // Without a probe result the cause counts as unknown and gets the generic paragraph, so the
    // first paragraph is present for each listed problem.
    const TlsCertificateProblem problem = probe ? probe->problem : TlsCertificateProblem::unknown;
    QStringList paragraphs;
    switch (problem) {
    case TlsCertificateProblem::expired:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.expired");
        break;
    case TlsCertificateProblem::notYetValid:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.notYetValid");
        break;
    case TlsCertificateProblem::hostnameMismatch:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.hostMismatch");
        break;
    case TlsCertificateProblem::untrusted:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.untrusted");
        break;
    case TlsCertificateProblem::selfSigned:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.selfSigned");
        break;
    case TlsCertificateProblem::unknown:
        paragraphs << qtTrId("player.openFailure.certificateRejectedBody.generic");
        break;
    }
    // The cause comes first, then the notes: an expired certificate behind a redirect on a WebDAV
    // source gives three paragraphs.
    if (probe && probe->hop == TlsFailureHop::redirect)
        paragraphs << qtTrId("player.openFailure.redirectedNote");
    if (isWebdav)
        paragraphs << qtTrId("player.openFailure.trustHint");
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString recoveryStageText(std::optional<RecoveryStage> stage) {
    // No stage yet reads as plain reconnecting, the same text as a value outside the switch.
    if (!stage)
        return qtTrId("player.reconnectingShort");
    switch (*stage) {
    case RecoveryStage::server:
        return qtTrId("player.connectingServer");
    case RecoveryStage::video:
        return qtTrId("player.loadingVideo");
    case RecoveryStage::seek:
        return qtTrId("player.restoringPosition");
    }
    return qtTrId("player.reconnectingShort");
}

QString playerErrorText(const std::optional<QString>& error,
                        const std::optional<UnsupportedVideo>& unsupported) {
    // The verdict on the video wins over the engine's error, even when both are set.
    if (unsupported)
        return unsupportedVideoText(unsupported);
    // Engine lines can carry a stream URL with its token.
    return qtTrId("player.failedPlay").arg(redactFreeText(error.value_or(QString())));
}

// Picks the unit by size and keeps one decimal: 999 stays 999, 1,234 becomes 1.2k and 12,345
// becomes 1.2w.
QString danmakuCountText(int count) {
    if (count >= 10'000)
        return QString::number(count / 10'000.0, 'f', 1) + QLatin1Char('w');
    if (count < 1'000)
        return QString::number(count);
    return QString::number(count / 1'000.0, 'f', 1) + QLatin1Char('k');
}

} // namespace kestro
