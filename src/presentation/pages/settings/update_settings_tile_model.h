#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kestro {

// The native updater's rows: when it last checked, a check now, and automatic checks. The
// updater is asked at creation and again 2 s after each check.
class UpdateSettingsTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY changed)

public:
    explicit UpdateSettingsTileModel(QObject* parent = nullptr);

    bool canCheck() const { return canCheck_; }
    bool automatic() const { return automatic_; }
    QString lastCheckedText() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setAutomatic(bool enabled);

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> check();
    QCoro::Task<> storeAutomatic(bool enabled);

    bool canCheck_ = true;
    bool automatic_ = true;
    std::optional<QString> lastCheck_;
    bool started_ = false;
};

} // namespace kestro
