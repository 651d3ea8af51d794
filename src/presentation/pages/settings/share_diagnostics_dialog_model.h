#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "toolkit/async/repeating_timer.h"

namespace kestro {

class ShareSession;

// The share dialog: builds the bundle and serves it until the user stops, the dialog closes,
// the app is hidden or minimised, or the server stops by itself. A one-second tick counts
// down and notices a stopped share.
class ShareDiagnosticsDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The dialog's window, watched for being hidden or minimised.
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // "building", "sharing", "failed" or "stopped".
    Q_PROPERTY(QString viewState READ viewState NOTIFY changed)
    Q_PROPERTY(QString schemeText READ schemeText NOTIFY changed)
    Q_PROPERTY(QString hostText READ hostText NOTIFY changed)
    Q_PROPERTY(QString tokenText READ tokenText NOTIFY changed)
    Q_PROPERTY(QString commandText READ commandText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // "Couldn't start sharing: " and the error's text.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)

public:
    static constexpr int kShareSeconds = 600;

    explicit ShareDiagnosticsDialogModel(QObject* parent = nullptr);
    ~ShareDiagnosticsDialogModel() override;

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    QString viewState() const { return viewState_; }
    QString schemeText() const;
    QString hostText() const;
    QString tokenText() const;
    QString commandText() const;
    QString statusText() const;
    QString failureText() const;

    Q_INVOKABLE void start();
    // Not awaited: the stopped view follows at the next tick.
    Q_INVOKABLE void stopSharing();

signals:
    void changed();
    void windowChanged();

private:
    QCoro::Task<> share();
    void tick();
    void onVisibility(QWindow::Visibility visibility);

    QPointer<QWindow> window_;
    QString viewState_ = QStringLiteral("building");
    std::shared_ptr<ShareSession> session_;
    RepeatingTimer ticker_;
    int remaining_ = kShareSeconds;
    QString errorText_;
    bool started_ = false;
    bool closed_ = false;
};

} // namespace kestro
