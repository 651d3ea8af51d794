#pragma once

#include <QString>
#include <memory>

#include "domain/capabilities/folder_browsable.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/file_operation.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_adapter.h"

namespace kestro::test {

// A local folder source that also offers file operations, which no real source does here:
// listings, playback and bytes come from a LocalAdapter over `root`, and copy, move, delete and
// new folders act on the files below it. Paths are user paths ("/a/b.jpg"); one that leads out
// of the root fails as an item.
class FileOperationTestAdapter : public SourceAdapter,
                                 public FolderBrowsable,
                                 public Streamable,
                                 public FileOperationAdapter {
public:
    FileOperationTestAdapter(QString sourceId, QString root);

    const QString& root() const { return root_; }
    // The file below the root that a user path names, or empty when it leads out of it.
    QString filePathOf(const QString& path) const;

    QCoro::Task<ConnectionResult> testConnection() override;
    QCoro::Task<> dispose() override;
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder = SortOrder::nameAsc,
                                         bool showHidden = false) override;
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override;
    QCoro::Task<> reportPlaybackStart(MediaItem item, std::optional<PlaybackSession> session,
                                      std::chrono::microseconds position, bool paused) override;
    QCoro::Task<> reportPlaybackStop(MediaItem item,
                                     std::optional<std::chrono::microseconds> position,
                                     std::optional<PlaybackSession> session) override;
    bool positionlessStopIsExact() const override { return false; }

    QCoro::Task<bool> exists(QString path) override;
    QCoro::Task<FileOperationResult> copyItem(QString sourcePath, QString targetPath) override;
    QCoro::Task<FileOperationResult> moveItem(QString sourcePath, QString targetPath) override;
    QCoro::Task<FileOperationResult> deleteItem(QString path) override;
    QCoro::Task<FileOperationResult> createDirectory(QString path) override;

private:
    QString root_;
    std::shared_ptr<LocalAdapter> local_;
};

} // namespace kestro::test
