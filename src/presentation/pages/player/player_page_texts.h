#pragma once

#include <QString>
#include <optional>

#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_state.h"
#include "domain/security/server_certificate_probe.h"

namespace kestro {

// The player page's texts of failed opens, unsupported and undecodable video, certificate
// rejections and recovery, in the current language.

// The failure card's body for kinds with a fixed message; the kinds whose text depends on a
// verdict, a probe or a status take theirs from the functions below.
QString openFailureMessage(OpenFailureKind kind);
QString unsupportedVideoText(const std::optional<UnsupportedVideo>& unsupported);
// The paragraphs of the certificate card, joined by blank lines.
QString certificateRejectedMessage(const std::optional<TlsProbeResult>& probe, bool isWebdav);
// The recovering overlay's line for a stage.
QString recoveryStageText(std::optional<RecoveryStage> stage);
// The error view's text: the unsupported-video text, else "Failed to play: " and the error,
// redacted.
QString playerErrorText(const std::optional<QString>& error,
                        const std::optional<UnsupportedVideo>& unsupported);
// The comments chip's count: 999, 1.2k from a thousand, 1.2w from ten thousand.
QString danmakuCountText(int count);

} // namespace kestro
