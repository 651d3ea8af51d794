#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/sources/file_operation.h"
#include "domain/sources/source_item.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Batches set copy, move or delete; the other two exist for the screens' status texts.
enum class FileOperationType { copy, move, delete_, rename, createDirectory };

// The fields a FileOperationState::copyWith replaces; an empty one keeps its field, and the
// operation always stays.
struct FileOperationStateChanges {
    std::optional<bool> isOperating;
    std::optional<int> currentIndex;
    std::optional<int> totalCount;
    std::optional<QString> currentItem;
    std::optional<FileOperationResult> result;
    std::optional<QString> error;
};

// Progress and outcome of the running or last batch.
struct FileOperationState {
    bool isOperating = false;
    std::optional<FileOperationType> operation;
    // Position of the item being processed, from 1 (0 before the first item).
    int currentIndex = 0;
    int totalCount = 0;
    // The item's name for copy and move, its full path for delete.
    std::optional<QString> currentItem;
    std::optional<FileOperationResult> result;
    // The error text of a failed batch.
    std::optional<QString> error;

    FileOperationState copyWith(const FileOperationStateChanges& changes) const;
    bool operator==(const FileOperationState&) const = default;
};

// Runs one batch copy, move or delete on a source through its adapter's file-operation
// contract and publishes its progress and outcome. A batch never fails to its caller: every
// outcome, a refusal or a thrown failure included, is a FileOperationResult. Diagnostics go to
// the debug console only.
class FileOperationNotifier : public Notifier<FileOperationState> {
public:
    // Keeps the registry, to read the source manager when a batch starts.
    explicit FileOperationNotifier(ProviderContainer& container, QObject* parent = nullptr);

    QCoro::Task<FileOperationResult> copyItems(QString sourceId, QStringList sourcePaths,
                                               QString targetDirectory);
    QCoro::Task<FileOperationResult> moveItems(QString sourceId, QStringList sourcePaths,
                                               QString targetDirectory);
    QCoro::Task<FileOperationResult> deleteItems(QStringList paths, QString sourceId);
    QCoro::Task<FileOperationResult> deleteItem(QString path, QString sourceId);

private:
    QCoro::Task<FileOperationResult> runBatch(FileOperationType type, QString sourceId,
                                              QStringList paths, QString targetDirectory);

    ProviderContainer& container_;
};

// Selected entries: insertion-ordered and free of duplicates.
struct SelectionState {
    bool isSelectionMode = false;
    QStringList selectedPaths;
    // The source whose entries are selected.
    std::optional<QString> sourceId;

    qsizetype selectedCount() const { return selectedPaths.size(); }
    bool isSelected(const QString& path) const { return selectedPaths.contains(path); }
    // Keeps the mode and the source.
    SelectionState copyWith(QStringList paths) const;
    bool operator==(const SelectionState&) const = default;
};

// The multi-selection of entries in one folder listing.
class SelectionNotifier : public Notifier<SelectionState> {
public:
    explicit SelectionNotifier(QObject* parent = nullptr);

    void enterSelectionMode(const QString& path, const QString& sourceId);
    // Ignored outside selection mode; removing the last path leaves selection mode.
    void toggleSelection(const QString& path);
    // Ignored outside selection mode; the selection becomes exactly the items' paths.
    void selectAll(const std::vector<SourceItem>& items);
    void exitSelectionMode();
    // False for no items.
    bool isAllSelected(const std::vector<SourceItem>& items) const;
};

extern const Provider<FileOperationNotifier> fileOperationProvider;
// The operation a folder-browser screen runs now, or none: one at a time across every browser
// screen.
extern const Provider<ValueNotifier<std::optional<FileOperationType>>> browserFileOperationProvider;
extern const Provider<SelectionNotifier> selectionProvider;

} // namespace kestro
