/*
 * Turns the TLS decision of an open into one overlay row, with a switch on its mode choosing the
 * translated value and whether it is drawn as a warning.
 */
#include "presentation/widgets/playback/playback_tls_hud.h"

#include "core/localization/texts.h"

namespace kestro {

std::optional<HudRow> playbackTlsHudRow(const std::optional<PlaybackTlsDecision>& decision) {
    if (!decision)
        return std::nullopt;
    // Only the value is translated; the caption stays "TLS" in every language.
    const auto row = [](const char* id, bool warn) {
        return HudRow{QStringLiteral("TLS"), trId(id), warn};
    };
    switch (decision->mode) {
    case PlaybackTlsMode::verified:
        return row("diagnostics.tls.verified", false);
    case PlaybackTlsMode::unverifiedPolicy:
        return row("diagnostics.tls.unverifiedPolicy", true);
    case PlaybackTlsMode::unverifiedUserOptOut:
        return row("diagnostics.tls.unverifiedUserOptOut", true);
    // Both open with "tls_verify=1" against the system's store.
    case PlaybackTlsMode::unverifiedPlatformPending:
    case PlaybackTlsMode::degradedBundleRejected:
        return row("diagnostics.tls.verifiedSystemStore", false);
    case PlaybackTlsMode::unencryptedHttp:
        return row("diagnostics.tls.unencryptedHttp", true);
    // Still yields a row, unlike an absent decision, which yields none.
    case PlaybackTlsMode::notApplicable:
        return row("diagnostics.tls.notApplicable", false);
    }
    // Reached only by a mode without a case above; with no default label, compilers can warn when
    // a new enumerator is left out.
    return std::nullopt;
}

} // namespace kestro
