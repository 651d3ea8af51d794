#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/media_source.h"
#include "domain/sources/local/local_directory_access.h"
#include "domain/sources/secure_bookmark/secure_bookmark_channel.h"

namespace kestro {

class SourceManager;

// The state of the local folder form: the path and name, the folder pick with its bookmark and
// note, and the save.
class LocalSourceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString pickNote READ pickNote NOTIFY changed)
    Q_PROPERTY(bool pickNoteIsFailure READ pickNoteIsFailure NOTIFY changed)

public:
    using PermissionCheck = std::function<StorageAccess()>;
    using BookmarkSaver = std::function<QCoro::Task<BookmarkSaveResult>(QString path)>;

    // Without a permission check the access's own answers; without a saver the host's
    // bookmark plug-in.
    LocalSourceFormModel(SourceManager& manager, const LocalDirectoryAccess& access,
                         std::optional<MediaSource> existing, PermissionCheck permission = {},
                         BookmarkSaver bookmarks = {}, QObject* parent = nullptr);
    ~LocalSourceFormModel() override;

    QString path() const { return path_; }
    void setPath(const QString& path);
    QString name() const { return name_; }
    void setName(const QString& name);
    bool saving() const { return saving_; }
    QString errorText() const { return errorText_; }
    const std::optional<QString>& bookmark() const { return bookmark_; }
    // The note under the browse button, empty when there is none.
    QString pickNote() const;
    bool pickNoteIsFailure() const;

    Q_INVOKABLE QString pathError() const;
    QCoro::Task<> browse();
    QCoro::Task<> save();
    MediaSource sourceToSave() const;

signals:
    void changed();
    void saved(const QString& snackText);
    // The folder dialog closed, with a pick or without.
    void pickEnded();
    // The permission dialog's kind; the form shows it and goes no further.
    void permissionRequired(kestro::StoragePermissionKind kind);

private:
    bool permitted();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SourceManager& manager_;
    const LocalDirectoryAccess& access_;
    std::optional<MediaSource> existing_;
    PermissionCheck permission_;
    BookmarkSaver bookmarks_;
    QString path_;
    QString name_;
    std::optional<QString> bookmark_;
    std::optional<FolderPick> note_;
    bool saving_ = false;
    QString errorText_;
};

} // namespace kestro
