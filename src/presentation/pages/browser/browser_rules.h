#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/models/smb_config.h"
#include "domain/sources/source_item.h"
#include "presentation/providers/file_operation_providers.h"
#include "toolkit/timestamp.h"

// The folder browser's decisions and texts, free of any view.
namespace kestro::browser {

// "Root" for "/" or an empty title, else the last non-empty "/"-separated part ("Root" when
// there is none).
QString formatTitle(const QString& title);
// The title the app bar shows for a folder path.
QString titleForPath(const QString& path);

struct BreadcrumbItem {
    QString label;
    QString path;
    bool operator==(const BreadcrumbItem&) const = default;
};

// (root label, "/"), then one crumb per non-empty segment standing for the path up to it.
std::vector<BreadcrumbItem> buildBreadcrumbs(const QString& path, const QString& rootLabel);
// The number of non-empty "/"-separated segments.
int pathDepth(const QString& path);
// How many screens to pop to reach the folder `target` from the folder `current`.
int popsToCrumb(const QString& current, const QString& target);

// The tile's age of a modification time: "Today", "Yesterday", "3 days ago", "1 week ago" ...
// in the current text tables. A time in the future reads "Today".
QString formatAge(Timestamp modifiedAt, Timestamp now);
// "01:05", "1:02:05", "00:00".
QString formatDuration(qint64 seconds);

// The back-to-top button shows once the list scrolled past 400.
bool backToTopVisible(qreal scrollOffset);

// The video the folder's play action starts: the last played one when it is a video of the
// folder, else the first video; none without videos.
std::optional<SourceItem> playFromFolderTarget(const std::vector<SourceItem>& items,
                                               const std::optional<QString>& lastPlayed);

// The images the gallery pages through and the index it starts at: the listing's images and
// the tapped one's position among them (0 when absent); the tapped item alone without images.
struct ImageSelection {
    std::vector<SourceItem> images;
    int startIndex = 0;
};
ImageSelection imageSelectionFor(const std::vector<SourceItem>& items, const SourceItem& tapped);

// The row that takes the focus first: the last played one when listed, else the first row.
std::optional<QString> initialFocusPath(const QStringList& rows,
                                        const std::optional<QString>& lastPlayed);

// What a return to the screen brings back into view and focuses, if anything. `focused` is the
// row holding the focus now; `rowFullyVisible` tells whether the last played row shows whole.
struct ReturnFacts {
    std::optional<QString> lastPlayed;
    std::optional<QString> lastPlayedWhenCovered;
    std::optional<QString> focused;
    std::optional<QString> focusedWhenCovered;
    bool lastPlayedFullyVisible = false;
    QStringList rows;
};
std::optional<QString> revealAfterReturn(const ReturnFacts& facts);

// The entries of `items` whose paths are selected, in listing order.
std::vector<SourceItem> selectedEntries(const std::vector<SourceItem>& items,
                                        const QStringList& selectedPaths);

// The batch delete question: its title, the names of the first five entries (folder flag
// beside each) and the "... and n more" line (empty for five or fewer).
struct DeleteSummary {
    QString title;
    QString message;
    std::vector<std::pair<QString, bool>> shown;
    QString more;
};
DeleteSummary batchDeleteSummary(const std::vector<SourceItem>& entries);

// The single-entry delete question's body: the folder's entry count (-1: the listing failed,
// none: not a folder) picks the wording; `warning` tells whether the warning icon shows.
struct FolderDeleteText {
    QString message;
    bool warning = false;
};
FolderDeleteText singleDeleteText(std::optional<int> folderCount);

// "Copying…", "Moving…" …; none for any other value.
std::optional<QString> operationTitle(std::optional<FileOperationType> type);

// The status strip's two lines and its progress fraction (none: indeterminate) while a
// browser operation of `type` runs, with the service's state when it belongs to that type.
struct StripTexts {
    QString line1;
    QString line2;
    std::optional<double> progress;
    bool operator==(const StripTexts&) const = default;
};
StripTexts stripTexts(FileOperationType type, const std::optional<FileOperationState>& state);

// The new source a folder of an SMB source is saved as: share, start path and name.
struct SavedFolderSource {
    QString share;
    std::optional<QString> startPath;
    QString name;
    bool operator==(const SavedFolderSource&) const = default;
};
SavedFolderSource savedFolderSource(const SmbConfig& config, const QString& path);

// The folder a directory picker opens at: "/" + the first segment of `initialPath`, which
// stays its top (the root segment), or "/" with no root segment.
struct PickerStart {
    std::optional<QString> rootSegment;
    QString path;
    bool operator==(const PickerStart&) const = default;
};
PickerStart pickerStart(const QString& initialPath);
// The picker's path bar: its entries and the folder each loads. With a root segment the bar
// starts at it and leads no further up; otherwise it starts at "Root".
std::vector<BreadcrumbItem> pickerCrumbs(const QString& currentPath,
                                         const std::optional<QString>& rootSegment,
                                         const QString& rootLabel);
// The folder a new folder named `name` gets inside `current`.
QString childPath(const QString& current, const QString& name);
// A new folder's name must stay inside the chosen folder: no "/", "\", control characters,
// and not "." or "..".
bool isAcceptableFolderName(const QString& name);

} // namespace kestro::browser
