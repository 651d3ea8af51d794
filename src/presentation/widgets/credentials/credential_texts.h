#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "data/models/media_source.h"
#include "presentation/theme/dialog_action_role.h"

namespace kestro {

// The credential-problem texts of the source forms: a secret field's hint, the edit form's
// banner and a failed save's message.

// "Needs to be re-entered" for a source whose saved secret is unavailable, lost or rejected;
// else `hint`.
QString credentialFieldHint(const std::optional<MediaSource>& source, const QString& hint);
// The banner above a source's edit form: sign in again (media servers), the vault cannot be
// read now (unavailable), or the saved password cannot be read here; none without a problem.
std::optional<QString> credentialFormBannerText(const std::optional<MediaSource>& source);
// The message of a save that failed for want of the vault; none for every other error.
std::optional<QString> credentialSaveErrorText(const std::exception& error);

// The pill on a source's home card: sign in again, password needed, or the vault cannot be
// read now; none for ok and pending.
std::optional<QString> credentialBadgeText(const MediaSource& source);

// The status named as CredentialStatus's values ("needsReentry"); none for any other text.
std::optional<CredentialStatus> credentialStatusNamed(const QString& name);
// A status's name as credentialStatusNamed reads it.
QString credentialStatusName(CredentialStatus status);

// The credential-failure card's title and message for a status.
std::pair<QString, QString> credentialFailureText(CredentialStatus status, bool isMediaServer);

enum class CredentialFailureActionKind { reenter, retry, back };

// One button of the credential-failure card.
struct CredentialFailureAction {
    CredentialFailureActionKind kind = CredentialFailureActionKind::back;
    DialogActionRole role = DialogActionRole::neutral;
    bool autofocus = false;

    bool operator==(const CredentialFailureAction&) const = default;
    // "CredentialFailureAction(reenter, primary, autofocus)"
    QString toString() const;
};

// The card's buttons for a status, in the order shown.
std::vector<CredentialFailureAction> credentialFailureActions(CredentialStatus status);
// "Sign in again" for a media server, else "Re-enter"; "Retry"; "Back".
QString credentialFailureActionLabel(CredentialFailureActionKind kind, bool isMediaServer);

// The same texts for QML, with a source passed as a QVariant of MediaSource (anything else
// counts as no source). An empty text means none.
class CredentialTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString fieldHint(const QVariant& source, const QString& hint) const;
    Q_INVOKABLE QString formBannerText(const QVariant& source) const;
    Q_INVOKABLE QString badgeText(const QVariant& source) const;
    // The card's title and message for a status named as CredentialStatus's values.
    Q_INVOKABLE QString failureTitle(const QString& status, bool isMediaServer) const;
    Q_INVOKABLE QString failureMessage(const QString& status, bool isMediaServer) const;
    // The card's buttons: maps of "kind" ("reenter", "retry", "back"), "label", "primary" and
    // "autofocus".
    Q_INVOKABLE QVariantList failureActions(const QString& status, bool isMediaServer) const;
    static std::optional<MediaSource> sourceOf(const QVariant& value);
};

} // namespace kestro
