#include "presentation/providers/file_operation_providers.h"

#include <QPointer>
#include <typeinfo>

#include "core/logging/debug_console.h"
#include "domain/sources/source_providers.h"

namespace kestro {

namespace {

const QString kRefusal = QStringLiteral("Source does not support file operations");

// The debug-console texts of one batch type; copy and move share a form, delete has its own.
struct BatchLines {
    QString adapter;
    QString calling;
    QString progress;
    QString result;
    QString refusal;
    QString exception;
    QString stack;
};

BatchLines linesFor(FileOperationType type) {
    if (type == FileOperationType::delete_) {
        return {QStringLiteral("[FileOperation] Got adapter: "),
                QStringLiteral("[FileOperation] Calling adapter.deleteItems..."),
                QStringLiteral("[FileOperation] Progress: "),
                QStringLiteral("[FileOperation] Delete result: "),
                QStringLiteral("[FileOperation] Adapter does not support file operations!"),
                QStringLiteral("[FileOperation] Exception: "),
                QStringLiteral("[FileOperation] Stack: ")};
    }
    const QString name =
        type == FileOperationType::copy ? QStringLiteral("copyItems") : QStringLiteral("moveItems");
    const QString head = QStringLiteral("[FileOperation] ") + name;
    return {head + QStringLiteral(" adapter: "),
            QStringLiteral("[FileOperation] Calling adapter.") + name + QStringLiteral("..."),
            head + QStringLiteral(" progress: "),
            head + QStringLiteral(" result: "),
            head + QStringLiteral(": adapter does not support file operations"),
            head + QStringLiteral(" exception: "),
            QStringLiteral("[FileOperation] stack: ")};
}

QString listText(const QStringList& paths) {
    return QLatin1Char('[') + paths.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString callLine(FileOperationType type, const QString& sourceId, const QStringList& paths,
                 const QString& targetDirectory) {
    if (type == FileOperationType::delete_) {
        return QStringLiteral("[FileOperation] deleteItems called: sourceId=%1, paths=%2")
            .arg(sourceId, listText(paths));
    }
    const QString name =
        type == FileOperationType::copy ? QStringLiteral("copyItems") : QStringLiteral("moveItems");
    return QStringLiteral("[FileOperation] %1 called: sourceId=%2, sourcePaths=%3, "
                          "targetDirectory=%4")
        .arg(name, sourceId, listText(paths), targetDirectory);
}

QString flagText(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

FileOperationState FileOperationState::copyWith(const FileOperationStateChanges& changes) const {
    FileOperationState next = *this;
    next.isOperating = changes.isOperating.value_or(isOperating);
    next.currentIndex = changes.currentIndex.value_or(currentIndex);
    next.totalCount = changes.totalCount.value_or(totalCount);
    if (changes.currentItem)
        next.currentItem = changes.currentItem;
    if (changes.result)
        next.result = changes.result;
    if (changes.error)
        next.error = changes.error;
    return next;
}

FileOperationNotifier::FileOperationNotifier(ProviderContainer& container, QObject* parent)
    : Notifier<FileOperationState>(FileOperationState{}, parent), container_(container) {}

QCoro::Task<FileOperationResult> FileOperationNotifier::copyItems(QString sourceId,
                                                                  QStringList sourcePaths,
                                                                  QString targetDirectory) {
    return runBatch(FileOperationType::copy, std::move(sourceId), std::move(sourcePaths),
                    std::move(targetDirectory));
}

QCoro::Task<FileOperationResult> FileOperationNotifier::moveItems(QString sourceId,
                                                                  QStringList sourcePaths,
                                                                  QString targetDirectory) {
    return runBatch(FileOperationType::move, std::move(sourceId), std::move(sourcePaths),
                    std::move(targetDirectory));
}

QCoro::Task<FileOperationResult> FileOperationNotifier::deleteItems(QStringList paths,
                                                                    QString sourceId) {
    return runBatch(FileOperationType::delete_, std::move(sourceId), std::move(paths), {});
}

QCoro::Task<FileOperationResult> FileOperationNotifier::deleteItem(QString path, QString sourceId) {
    return deleteItems(QStringList{std::move(path)}, std::move(sourceId));
}

QCoro::Task<FileOperationResult> FileOperationNotifier::runBatch(FileOperationType type,
                                                                 QString sourceId,
                                                                 QStringList paths,
                                                                 QString targetDirectory) {
    const BatchLines lines = linesFor(type);
    QPointer<FileOperationNotifier> self(this);
    debugConsole(callLine(type, sourceId, paths, targetDirectory));
    FileOperationState fresh;
    fresh.isOperating = true;
    fresh.operation = type;
    fresh.totalCount = static_cast<int>(paths.size());
    publish(fresh);

    FileOperationResult outcome;
    try {
        SourceManager& manager = container_.read(sourceManagerProvider);
        if (type == FileOperationType::delete_)
            debugConsole(QStringLiteral("[FileOperation] Got source manager"));
        const std::shared_ptr<SourceAdapter> adapter = co_await manager.getAdapter(sourceId);
        const SourceAdapter& held = *adapter;
        debugConsole(lines.adapter + typeNameOf(typeid(held)));
        auto* operations = dynamic_cast<FileOperationAdapter*>(adapter.get());
        if (!operations) {
            debugConsole(lines.refusal);
            const FileOperationResult refused = FileOperationResult::failure(kRefusal);
            if (self)
                publish(
                    state().copyWith({.isOperating = false, .result = refused, .error = kRefusal}));
            co_return refused;
        }
        debugConsole(lines.calling);
        FileOperationProgress onProgress =
            [self, progressLine = lines.progress](int index, int total, const QString& item) {
                debugConsole(progressLine +
                             QStringLiteral("%1/%2 - %3").arg(index).arg(total).arg(item));
                if (self)
                    self->publish(self->state().copyWith(
                        {.currentIndex = index, .totalCount = total, .currentItem = item}));
            };
        if (type == FileOperationType::copy)
            outcome = co_await operations->copyItems(paths, targetDirectory,
                                                     ConflictResolution::skip, onProgress);
        else if (type == FileOperationType::move)
            outcome = co_await operations->moveItems(paths, targetDirectory,
                                                     ConflictResolution::skip, onProgress);
        else
            outcome = co_await operations->deleteItems(paths, onProgress);
    } catch (...) {
        const QString error = describeException(std::current_exception());
        debugConsole(lines.exception + error);
        // No stack trace is available here: the line names the failure's type instead.
        debugConsole(lines.stack + currentExceptionTypeName());
        outcome = FileOperationResult::failure(error);
        if (self)
            publish(state().copyWith({.isOperating = false, .result = outcome, .error = error}));
        co_return outcome;
    }
    debugConsole(lines.result + QStringLiteral("success=%1, error=%2")
                                    .arg(flagText(outcome.success),
                                         outcome.error.value_or(QStringLiteral("null"))));
    if (self) {
        FileOperationStateChanges finished{.isOperating = false, .result = outcome};
        if (!outcome.success)
            finished.error = outcome.error;
        publish(state().copyWith(finished));
    }
    co_return outcome;
}

// ---- selection

SelectionState SelectionState::copyWith(QStringList paths) const {
    SelectionState next = *this;
    next.selectedPaths = std::move(paths);
    return next;
}

SelectionNotifier::SelectionNotifier(QObject* parent)
    : Notifier<SelectionState>(SelectionState{}, parent) {}

void SelectionNotifier::enterSelectionMode(const QString& path, const QString& sourceId) {
    publish(SelectionState{true, QStringList{path}, sourceId});
}

void SelectionNotifier::toggleSelection(const QString& path) {
    if (!state().isSelectionMode)
        return;
    QStringList paths = state().selectedPaths;
    if (paths.removeAll(path) > 0) {
        if (paths.isEmpty()) {
            publish(SelectionState{});
            return;
        }
    } else {
        paths.append(path);
    }
    publish(state().copyWith(std::move(paths)));
}

void SelectionNotifier::selectAll(const std::vector<SourceItem>& items) {
    if (!state().isSelectionMode)
        return;
    QStringList paths;
    for (const SourceItem& item : items) {
        if (!paths.contains(item.path))
            paths.append(item.path);
    }
    publish(state().copyWith(std::move(paths)));
}

void SelectionNotifier::exitSelectionMode() {
    publish(SelectionState{});
}

bool SelectionNotifier::isAllSelected(const std::vector<SourceItem>& items) const {
    if (items.empty())
        return false;
    for (const SourceItem& item : items) {
        if (!state().isSelected(item.path))
            return false;
    }
    return true;
}

// ---- registry entries

const Provider<FileOperationNotifier> fileOperationProvider{
    "fileOperationProvider", [](ProviderContainer& container) {
        return std::make_shared<FileOperationNotifier>(container);
    }};

const Provider<SelectionNotifier> selectionProvider{
    "selectionProvider", [](ProviderContainer&) { return std::make_shared<SelectionNotifier>(); }};

const Provider<ValueNotifier<std::optional<FileOperationType>>> browserFileOperationProvider{
    "browserFileOperationProvider", [](ProviderContainer&) {
        return std::make_shared<ValueNotifier<std::optional<FileOperationType>>>(std::nullopt);
    }};

} // namespace kestro
