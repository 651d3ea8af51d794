#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/download/download_manager.h"
#include "presentation/pages/download/download_folder_args.h"
#include "presentation/pages/download/download_folder_rules.h"
#include "presentation/pages/download/download_rows_model.h"

namespace kestro {

class AppRoute;
class ProviderContainer;
class StoredDownloadManager;

// One level of a download group: its subfolders and files as rows (keyed, so a progress tick
// redraws only what changed), the group's batch control, and the level's actions. The rows
// are worked out again from every state the manager publishes.
class DownloadFolderPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's DownloadFolderArgs; read once.
    Q_PROPERTY(QVariant args READ args WRITE setArgs NOTIFY argsChanged)
    // The page's route, which the page menu's Delete All closes.
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY argsChanged)
    Q_PROPERTY(QString title READ title NOTIFY argsChanged)
    Q_PROPERTY(kestro::DownloadRowsModel* entries READ entries CONSTANT)
    // The group's control: "" (none), "busy", "pause" or "resume".
    Q_PROPERTY(QString batchControl READ batchControl NOTIFY changed)
public:
    explicit DownloadFolderPageModel(QObject* parent = nullptr);

    QVariant args() const { return QVariant::fromValue(args_); }
    void setArgs(const QVariant& args);
    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    QString title() const;
    DownloadRowsModel* entries() { return &entries_; }
    QString batchControl() const { return batchControl_; }
    const DownloadFolderArgs& folder() const { return args_; }

    void applyState(const DownloadManagerState& state);

    // A folder row opens its level; a completed file plays with the level's completed files.
    Q_INVOKABLE void openEntry(int index);
    Q_INVOKABLE void pauseGroup();
    Q_INVOKABLE void resumeGroup();
    Q_INVOKABLE void pauseFolder(int index);
    Q_INVOKABLE void resumeFolder(int index);
    // The folder sheet with its Delete All.
    Q_INVOKABLE void openFolderSheet(int index);
    // The page menu: Delete All of the whole group, which then closes the page.
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void retry(const QString& id);
    // A finished file's More menu.
    Q_INVOKABLE void openItemMenu(const QString& id);
    // After the folder sheet: the question, then the folder's deletion.
    Q_INVOKABLE void deleteFolder(const QString& name);

signals:
    void argsChanged();
    void changed();

private:
    ProviderContainer& registry() const;
    void follow();
    const DownloadFolderEntry* entryAt(int index) const;
    QCoro::Task<> batch(std::vector<DownloadItem> downloads, bool pause);
    QCoro::Task<> deleteAll(QStringList ids, bool closePage);
    QCoro::Task<> pageMenu();

    DownloadFolderArgs args_;
    bool argsSet_ = false;
    QPointer<AppRoute> route_;
    DownloadRowsModel entries_;
    std::vector<DownloadItem> groupDownloads_;
    std::vector<DownloadFolderEntry> lastEntries_;
    QString batchControl_;
};

} // namespace kestro
