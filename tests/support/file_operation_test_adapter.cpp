/*
 * Carries out file operations on a real folder and leaves listing and playback to a LocalAdapter
 * over the same folder. Each operation first turns its user paths into file paths with filePathOf,
 * where an empty result means the path leads outside the root. Failures come back as a result with
 * a message, which names the path as the caller gave it.
 */
#include "support/file_operation_test_adapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/models/local_config.h"
#include "data/models/media_source.h"

namespace kestro::test {

namespace {

FileOperationResult done() {
    return FileOperationResult::partial(std::nullopt, 0, 1);
}

FileOperationResult failed(const QString& what, const QString& path) {
    return FileOperationResult::partial(what + QStringLiteral(": ") + path, 1, 0);
}

// Works depth first and stops at the first failure, leaving what was already copied in place.
// QFile::copy refuses an existing target file while mkpath accepts an existing folder, so copying
// onto a folder merges into it until a file name clashes.
bool copyRecursively(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    // Without NoDotAndDotDot the recursion would follow the folder's entry for itself without end.
    // Hidden is named because AllEntries alone leaves hidden files out.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!copyRecursively(dir.filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

} // namespace

FileOperationTestAdapter::FileOperationTestAdapter(QString sourceId, QString root)
    : root_(QDir::cleanPath(root)) {
    MediaSource source = MediaSource::local(LocalConfig{root_, std::nullopt}, sourceId);
    source.id = std::move(sourceId);
    local_ = std::make_shared<LocalAdapter>(std::move(source),
                                            [](QString) -> QCoro::Task<> { co_return; });
}

QString FileOperationTestAdapter::filePathOf(const QString& path) const {
    const QString file = QDir::cleanPath(root_ + u'/' + path);
    // The slash in the prefix matters: with the root /tmp/r, the path ../r2/b cleans to /tmp/r2/b,
    // which starts with /tmp/r but not with /tmp/r/, and so gives an empty string. The root itself
    // passes, so / is a valid user path.
    if (file != root_ && !file.startsWith(root_ + u'/'))
        return {};
    return file;
}

QCoro::Task<ConnectionResult> FileOperationTestAdapter::testConnection() {
    return local_->testConnection();
}

QCoro::Task<> FileOperationTestAdapter::dispose() {
    return local_->dispose();
}

QCoro::Task<FolderPage> FileOperationTestAdapter::browseFolder(QString path, SortOrder sortOrder,
                                                               bool showHidden) {
    return local_->browseFolder(std::move(path), sortOrder, showHidden);
}

QCoro::Task<PlaybackHandle> FileOperationTestAdapter::getPlaybackHandle(MediaItem item) {
    return local_->getPlaybackHandle(std::move(item));
}

QCoro::Task<> FileOperationTestAdapter::reportPlaybackStart(MediaItem item,
                                                            std::optional<PlaybackSession> session,
                                                            std::chrono::microseconds position,
                                                            bool paused) {
    return local_->reportPlaybackStart(std::move(item), std::move(session), position, paused);
}

QCoro::Task<> FileOperationTestAdapter::reportPlaybackStop(
    MediaItem item, std::optional<std::chrono::microseconds> position,
    std::optional<PlaybackSession> session) {
    return local_->reportPlaybackStop(std::move(item), position, std::move(session));
}

QCoro::Task<bool> FileOperationTestAdapter::exists(QString path) {
    const QString file = filePathOf(path);
    co_return !file.isEmpty() && QFileInfo::exists(file);
}

QCoro::Task<FileOperationResult> FileOperationTestAdapter::copyItem(QString sourcePath,
                                                                    QString targetPath) {
    const QString from = filePathOf(sourcePath);
    const QString to = filePathOf(targetPath);
    if (from.isEmpty() || to.isEmpty() || !copyRecursively(from, to))
        co_return failed(QStringLiteral("Cannot copy"), sourcePath);
    co_return done();
}

QCoro::Task<FileOperationResult> FileOperationTestAdapter::moveItem(QString sourcePath,
                                                                    QString targetPath) {
    const QString from = filePathOf(sourcePath);
    const QString to = filePathOf(targetPath);
    if (from.isEmpty() || to.isEmpty() || !QDir().rename(from, to))
        co_return failed(QStringLiteral("Cannot move"), sourcePath);
    co_return done();
}

QCoro::Task<FileOperationResult> FileOperationTestAdapter::deleteItem(QString path) {
    const QString file = filePathOf(path);
    const QFileInfo info(file);
    // filePathOf lets the root through, so it is refused here. A path outside the root is empty
    // and ends the chain before anything is removed.
    const bool removed = !file.isEmpty() && file != root_ && info.exists() &&
                         (info.isDir() ? QDir(file).removeRecursively() : QFile::remove(file));
    if (!removed)
        co_return failed(QStringLiteral("Cannot delete"), path);
    co_return done();
}

QCoro::Task<FileOperationResult> FileOperationTestAdapter::createDirectory(QString path) {
    const QString folder = filePathOf(path);
    // mkpath reports success for a folder that is already there, so the existence check is what
    // makes a duplicate fail. Missing parents are created along the way.
    if (folder.isEmpty() || QFileInfo::exists(folder) || !QDir().mkpath(folder))
        co_return failed(QStringLiteral("Cannot create the folder"), path);
    co_return done();
}

} // namespace kestro::test
