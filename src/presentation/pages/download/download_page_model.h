#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "data/models/download_group.h"
#include "domain/download/download_manager.h"
#include "presentation/pages/download/download_rows_model.h"

namespace kestro {

class ProviderContainer;
class StoredDownloadManager;

// The downloads page: the manager's downloads grouped by series, movie or folder as cards,
// the storage they fill, and the page's and each group's batch actions. Every state the
// manager publishes is grouped again and applied to the cards by key.
class DownloadPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(kestro::DownloadRowsModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool hasDownloads READ hasDownloads NOTIFY changed)
    // The completed downloads' sizes, summed and formatted ("1.50 GB").
    Q_PROPERTY(QString storageUsed READ storageUsed NOTIFY changed)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY changed)
public:
    explicit DownloadPageModel(QObject* parent = nullptr);

    // Follows the manager of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    DownloadRowsModel* groups() { return &groups_; }
    bool hasDownloads() const { return hasDownloads_; }
    QString storageUsed() const { return storageUsed_; }
    int completedCount() const { return completedCount_; }
    const std::vector<DownloadGroup>& lastGroups() const { return lastGroups_; }

    // One publish of the manager: grouping, order and the cards' diff.
    void applyState(const DownloadManagerState& state);

    // The page menu: pause all, resume all, clear completed, clear all.
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void runMenuAction(const QString& value);
    Q_INVOKABLE void openGroup(const QString& key);
    // A long press on a group's card.
    Q_INVOKABLE void openGroupOptions(const QString& key);
    Q_INVOKABLE void pauseGroup(const QString& key);
    Q_INVOKABLE void resumeGroup(const QString& key);
    Q_INVOKABLE void playGroup(const QString& key);

signals:
    void changed();

private:
    ProviderContainer& registry() const;
    const DownloadGroup* groupOf(const QString& key) const;
    QCoro::Task<> pageMenu();
    QCoro::Task<> menuAction(QString value);
    QCoro::Task<> groupOptions(DownloadGroup group);
    QCoro::Task<> batch(QString key, bool pause);

    DownloadRowsModel groups_;
    // Where each download of the last grouping stands (group, place in it), in list order, with
    // what decides its group and order.
    struct Placed {
        QString id;
        QString localPath;
        QString sourceType;
        std::optional<QString> seriesId;
        DownloadStatus status;
        int group;
        int slot;
    };
    // The last grouping again with the records of `downloads`, when no download came, went,
    // moved or changed its folder, kind or status; false otherwise.
    bool refreshGrouping(const std::vector<DownloadItem>& downloads);
    void regroup(const std::vector<DownloadItem>& downloads);

    std::vector<DownloadGroup> lastGroups_;
    std::vector<Placed> placed_;
    bool hasDownloads_ = false;
    QString storageUsed_;
    int completedCount_ = 0;
};

} // namespace kestro
