#include "presentation/widgets/credentials/credential_texts.h"

#include "data/models/source_type.h"
#include "domain/security/vault_write_key.h"

namespace kestro {

namespace {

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
    return false;
}

} // namespace

QString credentialFieldHint(const std::optional<MediaSource>& source, const QString& hint) {
    return hasProblem(source) ? qtTrId("credentials.form.needsReentry") : hint;
}

std::optional<QString> credentialFormBannerText(const std::optional<MediaSource>& source) {
    if (!hasProblem(source))
        return std::nullopt;
    if (sourceTypeCategory(source->type) == SourceCategory::mediaServer)
        return qtTrId("credentials.form.signInAgainHint");
    if (source->credentialStatus == CredentialStatus::unavailable)
        return qtTrId("credentials.form.passwordUnavailableHint");
    return qtTrId("credentials.form.passwordUnreadableHint");
}

std::optional<QString> credentialSaveErrorText(const std::exception& error) {
    const auto* unavailable = dynamic_cast<const VaultUnavailableException*>(&error);
    if (!unavailable)
        return std::nullopt;
    if (unavailable->reason == VaultUnavailableReason::createFailed)
        return qtTrId("credentials.save.noSecureStorage");
    return qtTrId("credentials.save.secureStorageUnavailable");
}

std::optional<MediaSource> CredentialTexts::sourceOf(const QVariant& value) {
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

} // namespace kestro
