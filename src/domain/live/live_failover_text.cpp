/*
 * Maps failover decisions, pending retries and line penalties to the localized texts and statuses
 * the live page shows. The functions keep no state, and the caller supplies line labels through a
 * callback or as a plain string. An absent result means there is nothing to show.
 */
#include "domain/live/live_failover_text.h"

#include "core/localization/texts.h"

namespace kestro {

namespace {

QString reasonText(SwitchReason reason) {
    switch (reason) {
    case SwitchReason::unreachable:
        return trId("m3u8.livePlayer.switchReason.unreachable");
    case SwitchReason::dropped:
        return trId("m3u8.livePlayer.switchReason.dropping");
    case SwitchReason::stalling:
        return trId("m3u8.livePlayer.switchReason.stalling");
    // Both leave the switch for the last return. The notice below answers backToBetter before it
    // asks for a reason, so that wording never reaches it.
    case SwitchReason::undecodable:
    case SwitchReason::backToBetter:
        break;
    }
    return trId("m3u8.livePlayer.switchReason.undecodable");
}

} // namespace

std::optional<QString> liveFailoverNotice(const LiveEvent& decision, int currentLine,
                                          const LineLabelOf& lineLabelOf) {
    if (const auto* change = std::get_if<SwitchLine>(&decision)) {
        const QString label = lineLabelOf(change->attempt.lineIndex);
        if (change->reason == SwitchReason::backToBetter)
            return trId("m3u8.livePlayer.backTo", {label});
        return trId("m3u8.livePlayer.switchedTo", {label, reasonText(change->reason)});
    }
    // A decision to stay that is not announced falls through to no notice.
    if (const auto* stay = std::get_if<StayOnLine>(&decision); stay && stay->announce)
        return trId("m3u8.livePlayer.stayingOn", {lineLabelOf(currentLine)});
    return std::nullopt;
}

QString liveReconnectText(const QString& label, LiveRetryWait wait) {
    switch (wait) {
    case LiveRetryWait::none:
        return {};
    case LiveRetryWait::inPlace:
    // Both waits name the line being reconnected; the dead round below uses a text without a
    // label.
    case LiveRetryWait::backoffPlayed:
        return trId("m3u8.livePlayer.reconnecting", {label});
    case LiveRetryWait::backoffDead:
        return trId("m3u8.livePlayer.retrying");
    }
    return {};
}

QString liveLineLabel(const std::optional<QString>& ownLabel, int index) {
    if (ownLabel)
        return *ownLabel;
    return trId("m3u8.livePlayer.line", {QString::number(index + 1)});
}

std::optional<LineStatusView> lineStatusOf(PenaltyKind kind) {
    switch (kind) {
    case PenaltyKind::poor:
        return LineStatusView::stalling;
    case PenaltyKind::dropped:
        return LineStatusView::dropped;
    case PenaltyKind::unreachable:
        return LineStatusView::unreachable;
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return std::nullopt;
}

std::optional<LineStatusView> lineStatusOf(const std::optional<PenaltyView>& penalty) {
    return penalty ? lineStatusOf(penalty->kind) : std::nullopt;
}

QString label(LineStatusView status) {
    switch (status) {
    case LineStatusView::unreachable:
        return trId("m3u8.livePlayer.lineState.unreachable");
    case LineStatusView::stalling:
        return trId("m3u8.livePlayer.lineState.stalling");
    case LineStatusView::dropped:
        return trId("m3u8.livePlayer.lineState.dropped");
    }
    return {};
}

} // namespace kestro
