/*
 * Turns paths, listings and operation states into the texts, crumbs and choices the browser shows.
 * The functions work from their arguments and the localized text lookup, and keep nothing between
 * calls. Paths are mostly cut by segmentsOf, which drops empty parts, so a leading, doubled or
 * trailing slash adds no level there. Where a choice depends on the last played path, the caller
 * passes it in as an optional.
 */
#include "presentation/pages/browser/browser_rules.h"

#include <algorithm>

#include "core/localization/texts.h"

namespace kestro::browser {

namespace {

QStringList segmentsOf(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString withoutLeadingSlash(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

QString withoutTrailingSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// Pads to at least two digits: 5 gives "05", 12 stays "12".
QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatTitle(const QString& title) {
    const QStringList parts = segmentsOf(title);
    if (parts.isEmpty())
        return trId("browser.root");
    return parts.last();
}

QString titleForPath(const QString& path) {
    if (path == QStringLiteral("/"))
        return trId("browser.root");
    return formatTitle(path.section(QLatin1Char('/'), -1));
}

std::vector<BreadcrumbItem> buildBreadcrumbs(const QString& path, const QString& rootLabel) {
    std::vector<BreadcrumbItem> crumbs{{rootLabel, QStringLiteral("/")}};
    QString cumulative;
    for (const QString& segment : segmentsOf(path)) {
        // Grows by one segment per turn: "/films/2020" gives "/films", then "/films/2020".
        cumulative += QLatin1Char('/') + segment;
        crumbs.push_back({segment, cumulative});
    }
    return crumbs;
}

int pathDepth(const QString& path) {
    return int(segmentsOf(path).size());
}

int popsToCrumb(const QString& current, const QString& target) {
    // Only depths are compared, so `target` has to be an ancestor of `current` for the count to
    // lead there: from "/a/b/c" to "/a" is 3 - 1 = 2. A target at the same depth or deeper gives
    // 0.
    return std::max(0, pathDepth(current) - pathDepth(target));
}

QString formatAge(Timestamp modifiedAt, Timestamp now) {
    constexpr qint64 microsPerDay = 86'400'000'000LL;
    // Counts whole 24-hour spans, not calendar days. Integer division drops the rest, so a future
    // time comes out as 0 or negative.
    const qint64 days = (now.microsSinceEpoch - modifiedAt.microsSinceEpoch) / microsPerDay;
    if (days <= 0)
        return trId("browser.age.today");
    if (days == 1)
        return trId("browser.age.yesterday");
    if (days < 7)
        return trIdPlural("browser.age.daysAgo", int(days));
    // Each step divides by its own unit and rounds down: 13 days is 13 / 7 = 1 week, 45 days is 45
    // / 30 = 1 month, 800 days is 800 / 365 = 2 years. The bounds keep each result at 1 or more.
    if (days < 30)
        return trIdPlural("browser.age.weeksAgo", int(days / 7));
    if (days < 365)
        return trIdPlural("browser.age.monthsAgo", int(days / 30));
    return trIdPlural("browser.age.yearsAgo", int(days / 365));
}

QString formatDuration(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    // A C++ remainder takes the sign of its left operand, so adding the divisor and reducing again
    // keeps both parts within 0 to 59. For 3725 seconds, hours is 1, minutes is 125 / 60 = 2 and
    // secs is 5, hence "1:02:05".
    const qint64 minutes = ((seconds % 3600) + 3600) % 3600 / 60;
    const qint64 secs = ((seconds % 60) + 60) % 60;
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
               twoDigits(secs);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(secs);
}

bool backToTopVisible(qreal scrollOffset) {
    return scrollOffset > 400;
}

std::optional<SourceItem> playFromFolderTarget(const std::vector<SourceItem>& items,
                                               const std::optional<QString>& lastPlayed) {
    std::optional<SourceItem> first;
    for (const SourceItem& item : items) {
        if (item.type != MediaType::video)
            continue;
        // A last played video wins wherever it stands, so the loop cannot stop at the first video
        // and keeps that one as the fallback. Other types were skipped above, so a last played
        // image never matches.
        if (lastPlayed && item.path == *lastPlayed)
            return item;
        if (!first)
            first = item;
    }
    return first;
}

ImageSelection imageSelectionFor(const std::vector<SourceItem>& items, const SourceItem& tapped) {
    ImageSelection selection;
    bool found = false;
    for (const SourceItem& item : items) {
        if (item.type != MediaType::image)
            continue;
        // Taken before the push, so the index counts images only: in a listing of a folder, image
        // A and image B, tapping B gives 1. `found` keeps the first match if a path repeats.
        if (!found && item.path == tapped.path) {
            selection.startIndex = int(selection.images.size());
            found = true;
        }
        selection.images.push_back(item);
    }
    // Keeps the result non-empty, so that startIndex 0 refers to an entry.
    if (selection.images.empty())
        selection.images.push_back(tapped);
    return selection;
}

std::optional<QString> initialFocusPath(const QStringList& rows,
                                        const std::optional<QString>& lastPlayed) {
    if (rows.isEmpty())
        return std::nullopt;
    if (lastPlayed && rows.contains(*lastPlayed))
        return lastPlayed;
    return rows.first();
}

std::optional<QString> revealAfterReturn(const ReturnFacts& f) {
    // Nothing to do when the last played row already has the focus and shows whole. This has to
    // come first, since a mark that changed while the screen was covered could otherwise still be
    // returned below.
    if (f.lastPlayed && f.lastPlayed == f.focused && f.lastPlayedFullyVisible)
        return std::nullopt;
    // The last played row is revealed only if it changed while the screen was covered and the
    // focus has not gone to another row since; a focus that has moved is left alone.
    if (f.lastPlayed && f.lastPlayed != f.lastPlayedWhenCovered && f.rows.contains(*f.lastPlayed) &&
        (!f.focused || f.focused == f.focusedWhenCovered))
        return f.lastPlayed;
    // No row holds the focus any more, so it goes back to the one that had it, provided that row
    // is still listed.
    if (!f.focused && f.focusedWhenCovered && f.rows.contains(*f.focusedWhenCovered))
        return f.focusedWhenCovered;
    return std::nullopt;
}

std::vector<SourceItem> selectedEntries(const std::vector<SourceItem>& items,
                                        const QStringList& selectedPaths) {
    std::vector<SourceItem> entries;
    // Walking the listing instead of the selection also drops selected paths that are not listed.
    for (const SourceItem& item : items) {
        if (selectedPaths.contains(item.path))
            entries.push_back(item);
    }
    return entries;
}

DeleteSummary batchDeleteSummary(const std::vector<SourceItem>& entries) {
    constexpr std::size_t shownCount = 5;
    DeleteSummary summary;
    summary.title = trId("fileOperations.deleteManyTitle", {QString::number(entries.size())});
    summary.message = trId("fileOperations.deleteListMessage");
    for (std::size_t i = 0; i < entries.size() && i < shownCount; ++i)
        summary.shown.emplace_back(entries[i].title, entries[i].isFolder());
    // With 7 entries, five are shown and the line counts 7 - 5 = 2. The comparison also keeps the
    // unsigned subtraction from wrapping.
    if (entries.size() > shownCount)
        summary.more =
            trId("fileOperations.andMore", {QString::number(entries.size() - shownCount)});
    return summary;
}

FolderDeleteText singleDeleteText(std::optional<int> folderCount) {
    // An empty folder is worded like an entry that is no folder, without the warning.
    if (!folderCount || *folderCount == 0)
        return {trId("fileOperations.cannotUndo"), false};
    if (*folderCount < 0)
        return {trId("fileOperations.deleteFolderMessage"), true};
    return {trId("fileOperations.deleteFolderCountMessage", {QString::number(*folderCount)}),
            true};
}

std::optional<QString> operationTitle(std::optional<FileOperationType> type) {
    if (!type)
        return std::nullopt;
    switch (*type) {
    case FileOperationType::copy:
        return trId("fileOperations.copying");
    case FileOperationType::move:
        return trId("fileOperations.moving");
    case FileOperationType::delete_:
        return trId("fileOperations.deleting");
    case FileOperationType::rename:
        return trId("fileOperations.renaming");
    case FileOperationType::createDirectory:
        return trId("fileOperations.creatingFolder");
    }
    return std::nullopt;
}

StripTexts stripTexts(FileOperationType type, const std::optional<FileOperationState>& state) {
    StripTexts texts;
    const int total = state ? state->totalCount : 0;
    QStringList line1;
    if (const std::optional<QString> title = operationTitle(type))
        line1 << *title;
    if (total >= 2) {
        // total is 0 without a state, so `state` is set here. The clamp keeps a counter outside 1
        // to total from being shown.
        const int index = std::clamp(state->currentIndex, 1, total);
        // Counts the items before the current one, so item 3 of 4 gives (3 - 1) / 4 = 0.5, and the
        // fraction stays below 1 during the last item.
        texts.progress = double(index - 1) / total;
        line1 << trId("fileOperations.progressItem", {QString::number(index), QString::number(total)});
    }
    texts.line1 = line1.join(QStringLiteral("  \u00B7  "));
    if (state && state->currentItem)
        texts.line2 = state->currentItem->section(QLatin1Char('/'), -1);
    return texts;
}

SavedFolderSource savedFolderSource(const SmbConfig& config, const QString& path) {
    SavedFolderSource saved;
    if (config.share && !config.share->isEmpty()) {
        saved.share = *config.share;
        const QString rest = withoutLeadingSlash(path);
        // `path` is taken as relative to the configured start path, so the two are joined:
        // "/films/" and "/2020" give "/films/2020".
        if (config.startPath && !config.startPath->isEmpty()) {
            QString start = withoutTrailingSlash(*config.startPath);
            if (!rest.isEmpty())
                start += QLatin1Char('/') + rest;
            saved.startPath = start;
        } else if (!rest.isEmpty()) {
            saved.startPath = rest;
        }
        const QStringList parts = segmentsOf(path);
        saved.name = parts.isEmpty() ? saved.share : parts.last();
        return saved;
    }
    const QStringList parts = segmentsOf(withoutLeadingSlash(path));
    if (parts.isEmpty()) {
        saved.name = QStringLiteral("Folder");
        return saved;
    }
    // Without a configured share, the first segment is the share: "/media/films/2020" gives share
    // "media", start path "films/2020" and name "2020".
    saved.share = parts.first();
    if (parts.size() > 1)
        saved.startPath = parts.mid(1).join(QLatin1Char('/'));
    saved.name = parts.last();
    return saved;
}

PickerStart pickerStart(const QString& initialPath) {
    const QStringList parts = segmentsOf(initialPath);
    if (parts.isEmpty())
        return {std::nullopt, QStringLiteral("/")};
    return {parts.first(), QLatin1Char('/') + parts.first()};
}

std::vector<BreadcrumbItem> pickerCrumbs(const QString& currentPath,
                                         const std::optional<QString>& rootSegment,
                                         const QString& rootLabel) {
    const QStringList parts = segmentsOf(currentPath);
    std::vector<BreadcrumbItem> crumbs;
    qsizetype from = 0;
    if (rootSegment) {
        crumbs.push_back({*rootSegment, QLatin1Char('/') + *rootSegment});
        // The root segment is already in the bar, so the first part of currentPath, expected to be
        // that same segment, is skipped. With root "media", "/media/films" gives crumbs for
        // "/media" and "/media/films".
        from = 1;
    } else {
        crumbs.push_back({rootLabel, QStringLiteral("/")});
    }
    for (qsizetype i = from; i < parts.size(); ++i)
        crumbs.push_back({parts[i], QLatin1Char('/') + parts.mid(0, i + 1).join(QLatin1Char('/'))});
    return crumbs;
}

QString childPath(const QString& current, const QString& name) {
    // The root already ends in the separator; without this case the result would be "//name".
    if (current == QStringLiteral("/"))
        return QLatin1Char('/') + name;
    return current + QLatin1Char('/') + name;
}

bool isAcceptableFolderName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

} // namespace kestro::browser
