/*
 * Turns a source's credential status, or the exception from a failed save, into translated
 * user-facing text and a list of card buttons. The free functions hold all the decisions, mostly
 * as switches over the status, and the CredentialTexts methods at the end wrap them for QML. Those
 * wrappers turn a QVariant into an optional source, or a status name into the enum, and flatten a
 * missing result to an empty string. Nothing is cached: a text is looked up with qtTrId on each
 * call, so it follows the translations installed at that moment.
 */
#include "presentation/widgets/credentials/credential_texts.h"

#include "data/models/source_type.h"
#include "domain/security/vault_write_key.h"

namespace kestro {

namespace {

// Shared by the field hint and the form banner, so the two agree on when a problem exists. No
// source counts as no problem, and so does a pending status.
bool hasProblem(const std::optional<MediaSource>& source) {
    if (!source)
        return false;
    switch (source->credentialStatus) {
    case CredentialStatus::unavailable:
    case CredentialStatus::needsReentry:
    case CredentialStatus::rejectedByServer:
        return true;
    case CredentialStatus::ok:
    case CredentialStatus::pending:
        return false;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status is left out.
    return false;
}

} // namespace

QString credentialFieldHint(const std::optional<MediaSource>& source, const QString& hint) {
    return hasProblem(source) ? qtTrId("credentials.form.needsReentry") : hint;
}

std::optional<QString> credentialFormBannerText(const std::optional<MediaSource>& source) {
    if (!hasProblem(source))
        return std::nullopt;
    // Tested before the status, so a media server gets the sign-in hint even when its status is
    // unavailable. The status only picks the wording for other sources.
    if (sourceTypeCategory(source->type) == SourceCategory::mediaServer)
        return qtTrId("credentials.form.signInAgainHint");
    if (source->credentialStatus == CredentialStatus::unavailable)
        return qtTrId("credentials.form.passwordUnavailableHint");
    return qtTrId("credentials.form.passwordUnreadableHint");
}

// Unlike the form banner, the status is tested first here: an unavailable media server gets the
// unavailable badge, and the category matters only for needsReentry.
std::optional<QString> credentialBadgeText(const MediaSource& source) {
    switch (source.credentialStatus) {
    case CredentialStatus::needsReentry:
        if (sourceTypeCategory(source.type) != SourceCategory::mediaServer)
            return qtTrId("credentials.badge.passwordNeeded");
        return qtTrId("credentials.badge.signAgain");
    case CredentialStatus::rejectedByServer:
        return qtTrId("credentials.badge.signAgain");
    case CredentialStatus::unavailable:
        return qtTrId("credentials.badge.unavailable");
    case CredentialStatus::ok:
    case CredentialStatus::pending:
        break;
    }
    return std::nullopt;
}

std::optional<QString> credentialSaveErrorText(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for another exception type instead of throwing,
    // which leaves that error to the caller.
    const auto* unavailable = dynamic_cast<const VaultUnavailableException*>(&error);
    if (!unavailable)
        return std::nullopt;
    if (unavailable->reason == VaultUnavailableReason::createFailed)
        return qtTrId("credentials.save.noSecureStorage");
    return qtTrId("credentials.save.secureStorageUnavailable");
}

// Returns title and message as one pair so that they stay matched. Every status gets a text: ok
// and pending share the unavailable one.
std::pair<QString, QString> credentialFailureText(CredentialStatus status, bool isMediaServer) {
    switch (status) {
    case CredentialStatus::needsReentry:
        return {qtTrId("credentials.state.credentialsNeeded"),
                isMediaServer ? qtTrId("credentials.state.signInUnusableDetail")
                              : qtTrId("credentials.state.passwordUnreadableDetail")};
    case CredentialStatus::rejectedByServer:
        return {qtTrId("credentials.state.credentialsNeeded"),
                qtTrId("credentials.state.signInRejectedDetail")};
    case CredentialStatus::unavailable:
    case CredentialStatus::pending:
    case CredentialStatus::ok:
        break;
    }
    return {qtTrId("credentials.state.unavailableTitle"),
            qtTrId("credentials.state.unavailableDetail")};
}

namespace {

// These strings are the "kind" values handed to QML as well as part of toString, so renaming one
// changes what QML receives.
QString kindName(CredentialFailureActionKind kind) {
    switch (kind) {
    case CredentialFailureActionKind::reenter:
        return QStringLiteral("reenter");
    case CredentialFailureActionKind::retry:
        return QStringLiteral("retry");
    case CredentialFailureActionKind::back:
        break;
    }
    return QStringLiteral("back");
}

} // namespace

// Inverts credentialStatusName by trying each listed status, which keeps the spelling in one
// place. The comparison is case-sensitive, and a new status must be added to this list or its name
// will not be found.
std::optional<CredentialStatus> credentialStatusNamed(const QString& name) {
    for (const CredentialStatus status :
         {CredentialStatus::ok, CredentialStatus::pending, CredentialStatus::unavailable,
          CredentialStatus::needsReentry, CredentialStatus::rejectedByServer}) {
        if (credentialStatusName(status) == name)
            return status;
    }
    return std::nullopt;
}

QString credentialStatusName(CredentialStatus status) {
    // Keeps what follows the first dot: "CredentialStatus.ok" becomes "ok". Text without a dot
    // would give an empty name.
    return toString(status).section(QLatin1Char('.'), 1);
}

QString CredentialFailureAction::toString() const {
    const QString roleName = role == DialogActionRole::primary       ? QStringLiteral("primary")
                             : role == DialogActionRole::destructive ? QStringLiteral("destructive")
                                                                     : QStringLiteral("neutral");
    // The third placeholder carries its own comma, so without autofocus the text ends cleanly, as
    // in "CredentialFailureAction(back, neutral)".
    return QStringLiteral("CredentialFailureAction(%1, %2%3)")
        .arg(kindName(kind), roleName, autofocus ? QStringLiteral(", autofocus") : QString());
}

// Each list has exactly one autofocused button, placed first; keep that when adding a status.
std::vector<CredentialFailureAction> credentialFailureActions(CredentialStatus status) {
    using Kind = CredentialFailureActionKind;
    switch (status) {
    case CredentialStatus::ok:
        return {{Kind::back, DialogActionRole::neutral, true}};
    case CredentialStatus::pending:
    case CredentialStatus::unavailable:
        // Focus goes to retry although reenter is the primary button: here the focused and the
        // emphasised button differ.
        return {{Kind::retry, DialogActionRole::neutral, true},
                {Kind::reenter, DialogActionRole::primary, false},
                {Kind::back, DialogActionRole::neutral, false}};
    case CredentialStatus::needsReentry:
    case CredentialStatus::rejectedByServer:
        break;
    }
    // No retry is offered for these statuses; entering the credentials again is both emphasised
    // and focused.
    return {{Kind::reenter, DialogActionRole::primary, true},
            {Kind::back, DialogActionRole::neutral, false}};
}

QString credentialFailureActionLabel(CredentialFailureActionKind kind, bool isMediaServer) {
    switch (kind) {
    case CredentialFailureActionKind::reenter:
        return isMediaServer ? qtTrId("credentials.action.signAgain")
                             : qtTrId("credentials.action.reEnter");
    case CredentialFailureActionKind::retry:
        return qtTrId("credentials.action.retry");
    case CredentialFailureActionKind::back:
        break;
    }
    return qtTrId("credentials.action.back");
}

// An unrecognised status name is treated as needsReentry. The message and the buttons use the same
// fallback, so the card's parts stay consistent.
QString CredentialTexts::failureTitle(const QString& status, bool isMediaServer) const {
    return credentialFailureText(
               credentialStatusNamed(status).value_or(CredentialStatus::needsReentry),
               isMediaServer)
        .first;
}

QString CredentialTexts::failureMessage(const QString& status, bool isMediaServer) const {
    return credentialFailureText(
               credentialStatusNamed(status).value_or(CredentialStatus::needsReentry),
               isMediaServer)
        .second;
}

QVariantList CredentialTexts::failureActions(const QString& status, bool isMediaServer) const {
    QVariantList actions;
    for (const CredentialFailureAction& action : credentialFailureActions(
             credentialStatusNamed(status).value_or(CredentialStatus::needsReentry))) {
        // The role is reduced to one flag, so neutral and destructive both arrive in QML as
        // primary = false.
        actions.append(QVariantMap{
            {QStringLiteral("kind"), kindName(action.kind)},
            {QStringLiteral("label"), credentialFailureActionLabel(action.kind, isMediaServer)},
            {QStringLiteral("primary"), action.role == DialogActionRole::primary},
            {QStringLiteral("autofocus"), action.autofocus},
        });
    }
    return actions;
}

std::optional<MediaSource> CredentialTexts::sourceOf(const QVariant& value) {
    // Requires the exact type, since value() on another type could convert or return a
    // default-constructed MediaSource that would pass for a real one. An invalid QVariant also
    // ends here.
    if (value.metaType() != QMetaType::fromType<MediaSource>())
        return std::nullopt;
    return value.value<MediaSource>();
}

QString CredentialTexts::fieldHint(const QVariant& source, const QString& hint) const {
    return credentialFieldHint(sourceOf(source), hint);
}

QString CredentialTexts::formBannerText(const QVariant& source) const {
    return credentialFormBannerText(sourceOf(source)).value_or(QString());
}

QString CredentialTexts::badgeText(const QVariant& source) const {
    const std::optional<MediaSource> shown = sourceOf(source);
    // No source and a source without a badge both give an empty string, so QML cannot tell them
    // apart.
    return shown ? credentialBadgeText(*shown).value_or(QString()) : QString();
}

} // namespace kestro
