#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <optional>

#include "data/models/media_source.h"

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
    static std::optional<MediaSource> sourceOf(const QVariant& value);
};

} // namespace kestro
