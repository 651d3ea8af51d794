/*
 * Turns a folder picker's outcome into plain values, so callers of pickFolder handle a FolderPick
 * variant rather than exceptions. The picker passed to the constructor runs inside pickFolder; its
 * answer, its absence or its exception becomes one of the three variant types. The toName and
 * toString functions give these values a fixed text form.
 */
#include "domain/sources/local/local_directory_access.h"

#include <exception>

#include "core/formatting/bool_text.h"
#include "core/logging/file_log_service.h"
#include "toolkit/kestro_error.h"
#include "toolkit/method_channel.h"

namespace kestro {

namespace {

const QString kLocalDirectoryAccessTag = QStringLiteral("LocalDirectoryAccess");

// Maps by error code alone; the message is only carried along. An unlisted code "denied" with
// message "No access" becomes reason other with the text "denied: No access".
FolderPick mapPlatformError(const PlatformException& error) {
    // Logged before the code is examined, so the already_active case leaves a trace too, although
    // it is answered as a cancellation.
    fileLog().warning(kLocalDirectoryAccessTag, QStringLiteral("Folder picker failed: ") +
                                                    error.code + QStringLiteral(" ") +
                                                    error.errorMessage);
    if (error.code == u"invalid_format_type")
        return FolderPickFailed{FolderPickFailure::noPicker, error.errorMessage};
    if (error.code == u"unknown_path")
        return FolderPickFailed{FolderPickFailure::noPath, error.errorMessage};
    if (error.code == u"already_active")
        return FolderPickCancelled{false};
    return FolderPickFailed{FolderPickFailure::other,
                            error.code + QStringLiteral(": ") + error.errorMessage};
}

} // namespace

QString toName(StoragePermissionKind kind) {
    switch (kind) {
    case StoragePermissionKind::none:
        return QStringLiteral("none");
    case StoragePermissionKind::readExternalStorage:
        return QStringLiteral("readExternalStorage");
    case StoragePermissionKind::manageExternalStorage:
        return QStringLiteral("manageExternalStorage");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

QString toName(FolderPickFailure failure) {
    switch (failure) {
    case FolderPickFailure::noPicker:
        return QStringLiteral("noPicker");
    case FolderPickFailure::noPath:
        return QStringLiteral("noPath");
    case FolderPickFailure::other:
        return QStringLiteral("other");
    }
    return {};
}

QString StorageAccess::toString() const {
    return QStringLiteral("StorageAccess(granted: ") + boolText(granted) +
           QStringLiteral(", kind: ") + toName(kind) + u')';
}

QString FolderPicked::toString() const {
    return QStringLiteral("FolderPicked(") + path + u')';
}

QString FolderPickCancelled::toString() const {
    return QStringLiteral("FolderPickCancelled(perhapsNoPicker: ") + boolText(perhapsNoPicker) +
           u')';
}

// A missing message prints as the word null: "FolderPickFailed(noPath, null)".
QString FolderPickFailed::toString() const {
    return QStringLiteral("FolderPickFailed(") + toName(reason) + QStringLiteral(", ") +
           message.value_or(QStringLiteral("null")) + u')';
}

LocalDirectoryAccess::LocalDirectoryAccess(DirectoryPicker picker) : picker_(std::move(picker)) {}

StorageAccess LocalDirectoryAccess::ensureStorageAccess() const {
    // requiredPermission is none here, which needs no asking.
    return StorageAccess{true, requiredPermission()};
}

QCoro::Task<FolderPick> LocalDirectoryAccess::pickFolder() const {
    std::optional<QString> path;
    try {
        // The call itself is inside the try, so a picker that throws before its first suspension,
        // or an empty std::function, also ends as FolderPickFailed.
        QCoro::Task<std::optional<QString>> picking = picker_();
        path = co_await std::move(picking);
    } catch (const PlatformException& error) {
        co_return mapPlatformError(error);
    } catch (...) {
        const QString text = describeException(std::current_exception());
        fileLog().warning(kLocalDirectoryAccessTag, QStringLiteral("Folder picker failed"), text);
        co_return FolderPickFailed{FolderPickFailure::other, text};
    }
    // No answer and an empty path are treated alike, so FolderPicked from here never holds an
    // empty path.
    if (!path || path->isEmpty())
        co_return FolderPickCancelled{false};
    co_return FolderPicked{*path};
}

} // namespace kestro
