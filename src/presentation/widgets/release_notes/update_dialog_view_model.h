#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "domain/update/apk_update.h"

namespace kestro {

class ProviderContainer;

// Opens the update dialog over the current page as a modal route that a tap outside does not
// close; the dialog follows the registry's update notifier. The caller does not wait for it.
void showUpdateDialog(ProviderContainer& container);

// What the update dialog shows for each state of the package-update flow, and what its buttons
// do. It never changes the state itself: the notifier publishes, the dialog follows.
class UpdateDialogViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The flow it shows; the app's own (apkUpdateProvider) when none is set.
    Q_PROPERTY(kestro::ApkUpdateNotifier* notifier READ notifier WRITE setNotifier NOTIFY changed)
    Q_PROPERTY(bool isTV READ isTV WRITE setIsTV NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // "notes", "loading", "progress", "message", "error", "permission" or "" for none.
    Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY changed)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY changed)
    Q_PROPERTY(QStringList bodyHints READ bodyHints NOTIFY changed)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(QString progressDetail READ progressDetail NOTIFY changed)
    Q_PROPERTY(QString progressSpoken READ progressSpoken NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString notesSize READ notesSize NOTIFY changed)
    // Each: {"id", "label", "primary", "autofocus"}; left to right.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(bool backAllowed READ backAllowed NOTIFY changed)
public:
    explicit UpdateDialogViewModel(QObject* parent = nullptr);

    // Follows the update notifier of its engine's registry, where the build has one.
    void classBegin() override;
    void componentComplete() override {}

    ApkUpdateNotifier* notifier() const { return notifier_; }
    void setNotifier(ApkUpdateNotifier* notifier);
    bool isTV() const { return isTV_; }
    void setIsTV(bool isTV);

    QString title() const;
    QString icon() const;
    QString bodyKind() const;
    QString bodyText() const;
    QStringList bodyHints() const;
    QString progressTitle() const;
    double progress() const { return state().downloadProgress; }
    int percent() const { return updateDownloadPercent(state()); }
    QString progressDetail() const { return updateDownloadDetailLine(state()); }
    QString progressSpoken() const;
    QString notes() const;
    QString notesSize() const;
    QVariantList actions() const;
    bool backAllowed() const;

    // Runs a button; true when the dialog is to close.
    Q_INVOKABLE bool trigger(const QString& id);
    // A back or escape request: true when it closes the dialog. A refused one during an install
    // check cancels the check.
    Q_INVOKABLE bool requestBack();
    // Back from the system's permission screen: the installation goes on without a press.
    Q_INVOKABLE void applicationResumed();

signals:
    void changed();

private:
    const ApkUpdateState& state() const;

    QPointer<ApkUpdateNotifier> notifier_;
    bool isTV_ = false;
    QString currentVersion_;
};

} // namespace kestro
