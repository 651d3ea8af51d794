#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestro {

// Outcome of a copy, move or delete of one item or a batch.
struct FileOperationResult {
    bool success = false;
    std::optional<QString> error;
    // The transport's own code for a failed item ("busy" when a file is in use).
    std::optional<QString> errorCode;
    int successCount = 0;
    int failedCount = 0;

    static FileOperationResult failure(QString error);
    // A success exactly when nothing failed.
    static FileOperationResult partial(std::optional<QString> error, int failedCount,
                                       int successCount,
                                       std::optional<QString> errorCode = std::nullopt);
    // "FileOperationResult.success(count: 3)" or the failure form with its counts.
    QString toString() const;
    bool operator==(const FileOperationResult&) const = default;
};

// What a batch copy or move does with an existing target; every caller passes skip, and the
// batches count an existing target as a failed item whatever is passed.
enum class ConflictResolution { skip };

// Called before each item with its position counted from 1, the item count, and the item (the
// last path segment for copy and move, the whole path for delete).
using FileOperationProgress = std::function<void(int index, int total, const QString& item)>;

// The file-operation contract of a file-system adapter: the adapter supplies the single-item
// operations, the contract adds the batches.
class FileOperationAdapter {
public:
    virtual ~FileOperationAdapter() = default;

    virtual QCoro::Task<bool> exists(QString path) = 0;
    virtual QCoro::Task<FileOperationResult> copyItem(QString sourcePath, QString targetPath) = 0;
    virtual QCoro::Task<FileOperationResult> moveItem(QString sourcePath, QString targetPath) = 0;
    // A folder goes with its contents.
    virtual QCoro::Task<FileOperationResult> deleteItem(QString path) = 0;
    virtual QCoro::Task<FileOperationResult> createDirectory(QString path) = 0;

    // Per-item failures are counted, never thrown; a failure thrown by a single-item
    // operation ends the batch and reaches the caller.
    QCoro::Task<FileOperationResult> copyItems(QStringList sourcePaths, QString targetDirectory,
                                               ConflictResolution resolution,
                                               FileOperationProgress onProgress);
    QCoro::Task<FileOperationResult> moveItems(QStringList sourcePaths, QString targetDirectory,
                                               ConflictResolution resolution,
                                               FileOperationProgress onProgress);
    QCoro::Task<FileOperationResult> deleteItems(QStringList paths,
                                                 FileOperationProgress onProgress);

private:
    enum class Transfer { copy, move };
    // Copy and move differ only in the single-item call and the word in the error.
    QCoro::Task<FileOperationResult> transferItems(QStringList sourcePaths,
                                                   QString targetDirectory, Transfer transfer,
                                                   FileOperationProgress onProgress);
};

} // namespace kestro
