#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "data/models/credential_status.h"
#include "router/app_route.h"

namespace kestro {

class ProviderContainer;

// The add and edit dialog of a user comment server. Editing starts from the server as the
// list last showed it, its header value unsealed (empty when unreadable), and fixes then
// whether the row had a credential problem. Save trims the four fields, saves nothing while
// the name or the URL is blank, runs one save at a time and closes on success; a vault failure
// shows its text under the fields and keeps the dialog as typed. The header value goes only
// to the repository, which seals it.
class DanmakuServerDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY changed)
    // Empty for a new server.
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString initialName READ initialName NOTIFY changed)
    Q_PROPERTY(QString initialUrl READ initialUrl NOTIFY changed)
    Q_PROPERTY(QString initialHeaderName READ initialHeaderName NOTIFY changed)
    Q_PROPERTY(QString initialHeaderValue READ initialHeaderValue NOTIFY changed)
    Q_PROPERTY(QString nameHint READ nameHint NOTIFY changed)
    Q_PROPERTY(QString urlHint READ urlHint NOTIFY changed)
    Q_PROPERTY(QString headerValueHint READ headerValueHint NOTIFY changed)
    // The vault's text after a failed save; empty before.
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    explicit DanmakuServerDialogModel(QObject* parent = nullptr);

    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    const QString& serverId() const { return serverId_; }
    void setServerId(const QString& id);
    bool editing() const { return !serverId_.isEmpty(); }
    QString title() const;
    const QString& initialName() const { return initialName_; }
    const QString& initialUrl() const { return initialUrl_; }
    const QString& initialHeaderName() const { return initialHeaderName_; }
    const QString& initialHeaderValue() const { return initialHeaderValue_; }
    QString nameHint() const;
    QString urlHint() const;
    QString headerValueHint() const;
    const QString& saveError() const { return saveError_; }
    bool saving() const { return saving_; }

    // Reads the edited server; the dialog calls it once it stands.
    Q_INVOKABLE void start();
    Q_INVOKABLE void save(const QString& name, const QString& url, const QString& headerName,
                          const QString& headerValue);

signals:
    void changed();

private:
    QCoro::Task<> runSave(QString name, QString url, QString headerName, QString headerValue);
    ProviderContainer& container() const;

    QPointer<AppRoute> route_;
    QString serverId_;
    QString initialName_;
    QString initialUrl_;
    QString initialHeaderName_;
    QString initialHeaderValue_;
    CredentialStatus status_ = CredentialStatus::ok;
    bool hadCredentialProblem_ = false;
    QString saveError_;
    bool saving_ = false;
};

} // namespace kestro
