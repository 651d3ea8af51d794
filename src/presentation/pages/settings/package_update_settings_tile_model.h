#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "domain/update/apk_update.h"

namespace kestro {

class ProviderContainer;

// The package-download flow's rows: "Check for Updates" with the flow's status, automatic
// checks, and the clearing of a skipped version. It follows the registry's `apkUpdateProvider`,
// which only a build of the package kind provides.
class PackageUpdateSettingsTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString checkText READ checkText NOTIFY changed)
    // An offer waits: the row's icon carries a dot.
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
    Q_PROPERTY(bool hasSkippedVersion READ hasSkippedVersion NOTIFY changed)

public:
    explicit PackageUpdateSettingsTileModel(QObject* parent = nullptr);

    QString checkText() const;
    bool offered() const;
    bool automatic() const { return automatic_; }
    bool hasSkippedVersion() const { return skipped_; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setAutomatic(bool enabled);
    Q_INVOKABLE void clearSkippedVersion();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> check();
    QCoro::Task<> storeAutomatic(bool enabled);
    QCoro::Task<> clearSkipped();

    QPointer<ApkUpdateNotifier> notifier_;
    bool automatic_ = true;
    bool skipped_ = false;
};

} // namespace kestro
