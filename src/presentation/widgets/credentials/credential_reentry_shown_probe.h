#pragma once

#include <QCoroTask>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "data/models/credential_status.h"
#include "data/models/source_type.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Told that a credential re-entry prompt was shown: the status and the source's type (none
// when it is unknown). The default hands both to the security analytics.
using CredentialReentryShownReporter =
    std::function<void(CredentialStatus status, std::optional<SourceType> sourceType)>;
extern const Provider<CredentialReentryShownReporter> credentialReentryShownReporterProvider;

// The probe's report: for a problem status (unavailable, needsReentry, rejectedByServer) of
// a source, looks the source's type up in the database and tells the reporter. A failed
// lookup is logged and reported without a type; ok and pending report nothing.
QCoro::Task<> reportCredentialReentryShown(ProviderContainer& container, QString sourceId,
                                           CredentialStatus status);

// Shows its children unchanged and reports, through the app's registry, that a re-entry
// prompt was shown: once when first shown and again whenever the source id or the status
// changes. The status is named as CredentialStatus's values ("needsReentry"); empty is none.
class CredentialReentryShownProbe : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceIdChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
public:
    explicit CredentialReentryShownProbe(QQuickItem* parent = nullptr);

    QString sourceId() const { return sourceId_; }
    void setSourceId(const QString& sourceId);
    QString status() const { return status_; }
    void setStatus(const QString& status);

signals:
    void sourceIdChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void report();

    QString sourceId_;
    QString status_;
};

} // namespace kestro
