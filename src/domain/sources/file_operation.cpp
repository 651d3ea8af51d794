#include "domain/sources/file_operation.h"

namespace kestro {

namespace {

// The text of an absent value in result lines and string forms.
QString textOf(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

QString joinTarget(const QString& directory, const QString& name) {
    return directory.endsWith(QLatin1Char('/')) ? directory + name
                                                : directory + QLatin1Char('/') + name;
}

QString itemName(const QString& path) {
    return path.split(QLatin1Char('/')).last();
}

void report(const FileOperationProgress& onProgress, int index, int total, const QString& item) {
    if (onProgress)
        onProgress(index, total, item);
}

} // namespace

FileOperationResult FileOperationResult::failure(QString error) {
    return FileOperationResult{false, std::move(error), std::nullopt, 0, 1};
}

FileOperationResult FileOperationResult::partial(std::optional<QString> error, int failedCount,
                                                 int successCount,
                                                 std::optional<QString> errorCode) {
    return FileOperationResult{failedCount == 0, std::move(error), std::move(errorCode),
                               successCount, failedCount};
}

QString FileOperationResult::toString() const {
    if (success)
        return QStringLiteral("FileOperationResult.success(count: %1)").arg(successCount);
    return QStringLiteral("FileOperationResult.failure(error: %1, successCount: %2, "
                          "failedCount: %3)")
        .arg(textOf(error))
        .arg(successCount)
        .arg(failedCount);
}

QCoro::Task<FileOperationResult> FileOperationAdapter::copyItems(QStringList sourcePaths,
                                                                 QString targetDirectory,
                                                                 ConflictResolution /*resolution*/,
                                                                 FileOperationProgress onProgress) {
    return transferItems(std::move(sourcePaths), std::move(targetDirectory), Transfer::copy,
                         std::move(onProgress));
}

QCoro::Task<FileOperationResult> FileOperationAdapter::moveItems(QStringList sourcePaths,
                                                                 QString targetDirectory,
                                                                 ConflictResolution /*resolution*/,
                                                                 FileOperationProgress onProgress) {
    return transferItems(std::move(sourcePaths), std::move(targetDirectory), Transfer::move,
                         std::move(onProgress));
}

QCoro::Task<FileOperationResult>
FileOperationAdapter::transferItems(QStringList sourcePaths, QString targetDirectory,
                                    Transfer transfer, FileOperationProgress onProgress) {
    int succeeded = 0;
    int failed = 0;
    const int total = static_cast<int>(sourcePaths.size());
    for (int i = 0; i < total; ++i) {
        const QString path = sourcePaths.at(i);
        const QString name = itemName(path);
        const QString target = joinTarget(targetDirectory, name);
        report(onProgress, i + 1, total, name);
        // An existing target is never overwritten, whatever resolution was asked for.
        if (co_await exists(target)) {
            ++failed;
            continue;
        }
        FileOperationResult item;
        if (transfer == Transfer::copy) {
            item = co_await copyItem(path, target);
        } else {
            item = co_await moveItem(path, target);
        }
        item.success ? ++succeeded : ++failed;
    }
    std::optional<QString> error;
    if (failed > 0) {
        error = QStringLiteral("Failed to %1 %2 item(s)")
                    .arg(transfer == Transfer::copy ? QStringLiteral("copy") : QStringLiteral("move"))
                    .arg(failed);
    }
    co_return FileOperationResult{failed == 0, error, std::nullopt, succeeded, failed};
}

QCoro::Task<FileOperationResult>
FileOperationAdapter::deleteItems(QStringList paths, FileOperationProgress onProgress) {
    int succeeded = 0;
    int failed = 0;
    std::optional<QString> lastError;
    std::optional<QString> lastErrorCode;
    const int total = static_cast<int>(paths.size());
    for (int i = 0; i < total; ++i) {
        const QString path = paths.at(i);
        report(onProgress, i + 1, total, path);
        const FileOperationResult item = co_await deleteItem(path);
        if (item.success) {
            ++succeeded;
        } else {
            ++failed;
            lastError = item.error;
            lastErrorCode = item.errorCode;
        }
    }
    std::optional<QString> error;
    if (failed > 0) {
        // A single item keeps its own text, so the caller can show why exactly it failed.
        error = total == 1 && lastError ? *lastError
                                        : QStringLiteral("Failed to delete %1 item(s)").arg(failed);
    }
    co_return FileOperationResult::partial(error, failed, succeeded,
                                           failed > 0 ? lastErrorCode : std::nullopt);
}

} // namespace kestro
