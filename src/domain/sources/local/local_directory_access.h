#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace kestro {

enum class StoragePermissionKind { none, readExternalStorage, manageExternalStorage };
QString toName(StoragePermissionKind kind);

enum class FolderPickFailure { noPicker, noPath, other };
QString toName(FolderPickFailure failure);

struct StorageAccess {
    bool granted = false;
    StoragePermissionKind kind = StoragePermissionKind::none;
    // "StorageAccess(granted: true, kind: none)".
    QString toString() const;
    bool operator==(const StorageAccess&) const = default;
};

struct FolderPicked {
    QString path;
    QString toString() const;
    bool operator==(const FolderPicked&) const = default;
};

struct FolderPickCancelled {
    bool perhapsNoPicker = false;
    QString toString() const;
    bool operator==(const FolderPickCancelled&) const = default;
};

struct FolderPickFailed {
    FolderPickFailure reason = FolderPickFailure::other;
    std::optional<QString> message;
    QString toString() const;
    bool operator==(const FolderPickFailed&) const = default;
};

// The outcome of asking the user for a folder.
using FolderPick = std::variant<FolderPicked, FolderPickCancelled, FolderPickFailed>;

// What the local source form asks before it stores a folder: storage access and a picked
// folder. The picker is given when the access is made; it answers the chosen path or nothing,
// and reports its own failures as PlatformException.
class LocalDirectoryAccess {
public:
    using DirectoryPicker = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit LocalDirectoryAccess(DirectoryPicker picker);

    // A desktop folder needs no storage permission.
    StoragePermissionKind requiredPermission() const { return StoragePermissionKind::none; }
    StorageAccess ensureStorageAccess() const;
    // Never raises: failures come back as FolderPickFailed, logged under "LocalDirectoryAccess".
    QCoro::Task<FolderPick> pickFolder() const;

private:
    DirectoryPicker picker_;
};

} // namespace kestro
