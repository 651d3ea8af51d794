#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <qqmlintegration.h>

namespace kestro {

class ProviderContainer;

// The state of the directory picker: the folders of one folder of a source (hidden ones and
// the excluded paths left out, by name), a path bar that leads no higher than the first
// segment of the initial path, and the new-folder flow.
class DirectoryPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    // "move" or "copy".
    Q_PROPERTY(QString operation MEMBER operation_ NOTIFY changed)
    Q_PROPERTY(int itemCount MEMBER itemCount_ NOTIFY changed)
    Q_PROPERTY(QStringList excludePaths MEMBER excludePaths_ NOTIFY changed)
    Q_PROPERTY(QString initialPath MEMBER initialPath_ NOTIFY changed)

    // The last folder listed successfully ("/" before any success).
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    // {name, path} per folder.
    Q_PROPERTY(QVariantList folders READ folders NOTIFY changed)
    // {label, path, current} per path bar entry.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString locationText READ locationText NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

public:
    explicit DirectoryPickerModel(QObject* parent = nullptr);

    const QString& currentPath() const { return currentPath_; }
    bool isLoading() const { return isLoading_; }
    bool hasError() const { return error_.has_value(); }
    QVariantList folders() const { return folders_; }
    QVariantList crumbs() const;
    QString title() const;
    QString locationText() const;
    QString confirmText() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void open(const QString& path);
    Q_INVOKABLE void retry();
    // Asks for a name and creates the folder inside the current one.
    Q_INVOKABLE void newFolder();

    QCoro::Task<> loadDirectory(QString path);
    QCoro::Task<> createFolder(QString name);

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> askAndCreate();
    void showSnack(const QString& text, bool error = false);

    QString sourceId_;
    QString operation_ = QStringLiteral("copy");
    int itemCount_ = 0;
    QStringList excludePaths_;
    QString initialPath_;
    std::optional<QString> rootSegment_;
    QString currentPath_ = QStringLiteral("/");
    bool isLoading_ = true;
    std::optional<QString> error_;
    QVariantList folders_;
    bool started_ = false;
};

} // namespace kestro
