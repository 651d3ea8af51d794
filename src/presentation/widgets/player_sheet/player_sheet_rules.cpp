/*
 * Holds the calculations behind the player's sheets: track labels and selection, delay and style
 * steps, subtitle sheet height, queue scrolling and download picking. Most are functions that work
 * from their arguments alone, with an empty optional meaning nothing to change or nothing known.
 * The download picker keeps state instead: queueDownloadItems() pairs queue items with their
 * downloads, and QueueDownloadSelection tracks which of those rows are chosen by index.
 */
#include "presentation/widgets/player_sheet/player_sheet_rules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "domain/subtitle/subtitle_notifier.h"

namespace kestro {

namespace {

// One decimal, read back: what a slider with 0.1 s steps shows and applies.
double roundToTenth(double value) {
    return QString::number(value, 'f', 1).toDouble();
}

// Accepts integers and whole doubles: 3 and 3.0 both give 3, while 3.5, the string "3" and a
// missing key give none.
std::optional<qint64> metadataInteger(const nlohmann::ordered_json& metadata, const char* key) {
    const auto found = metadata.find(key);
    if (found == metadata.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_number_float()) {
        // A whole number stored as a double (JSON carried through a JavaScript bridge).
        const double value = found->get<double>();
        if (std::isfinite(value) && value == std::trunc(value) &&
            std::abs(value) < 9007199254740992.0) // 2^53: every whole double below is exact
            return qint64(value);
    }
    return std::nullopt;
}

std::optional<QString> metadataText(const nlohmann::ordered_json& metadata, const char* key) {
    const auto found = metadata.find(key);
    if (found == metadata.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QString signedSecondsText(double seconds) {
    if (seconds == 0)
        return QStringLiteral("0.0s");
    // number() writes the minus sign itself, so just the plus is added below: 1.5 gives "+1.5s"
    // and -0.3 gives "-0.3s".
    const QString number = QString::number(seconds, 'f', 1);
    return (seconds > 0 ? QStringLiteral("+") : QString()) + number + QStringLiteral("s");
}

// A scale of 1.25, a position of 0.05 and a delay of -500 ms give "125% · 5% · -0.5s".
QString subtitleStyleSummary(const SubtitleStyle& style) {
    const QString scale = QString::number(std::lround(style.fontScale * 100)) + u'%';
    const QString position = QString::number(std::lround(style.verticalPositionPercent * 100)) + u'%';
    return QStringList{scale, position, signedSecondsText(style.delayMs / 1000.0)}.join(u" · ");
}

QString trackRowTitle(const velune::TrackInfo& track) {
    if (track.title && !track.title->isEmpty())
        return *track.title;
    return u'#' + track.id;
}

// A concrete selection decides first. With none, or with a pseudo id, the resolved track decides,
// and the track's own default flag counts only when neither is available.
bool isTrackSelected(const velune::TrackInfo& track, const std::optional<QString>& selectionId,
                     const std::optional<QString>& resolvedId) {
    if (selectionId && !isPseudoTrackId(*selectionId))
        return track.id == *selectionId;
    if (resolvedId)
        return track.id == *resolvedId;
    return track.isDefault.value_or(false);
}

long long kbpsOf(int bitsPerSecond) {
    return std::llround(bitsPerSecond / 1000.0);
}

QString audioTrackDetail(const velune::TrackInfo& track, const QString& unknownLanguage,
                         const std::function<QString(int)>& channels) {
    QStringList parts;
    if (track.codec && !track.codec->isEmpty())
        parts << track.codec->toUpper();
    // The language part is present even when unknown, whereas a missing codec or channel count is
    // dropped, so the separators never enclose an empty codec or channel entry.
    parts << (track.language && !track.language->isEmpty() ? *track.language : unknownLanguage);
    if (track.audiochannels.value_or(0) > 0)
        parts << channels(*track.audiochannels);
    return parts.join(u" · ");
}

QString videoTrackDetail(const velune::TrackInfo& track) {
    QStringList parts;
    if (track.codec && !track.codec->isEmpty())
        parts << track.codec->toUpper();
    // A size needs both dimensions; one alone is left out.
    if (track.w && track.h)
        parts << QString::number(*track.w) + u'×' + QString::number(*track.h);
    if (track.bitrate.value_or(0) > 0)
        parts << QString::number(kbpsOf(*track.bitrate)) + QStringLiteral(" kbps");
    return parts.join(u" · ");
}

std::optional<double> audioDelayKeyStep(double delaySeconds, int direction) {
    // Rounding after the clamp removes binary drift: 0.2 + 0.1 is stored as 0.30000000000000004
    // and comes back as 0.3. At 10.0 a step up yields 10.0 again, so the caller gets none.
    const double next = roundToTenth(std::clamp(delaySeconds + 0.1 * direction, -10.0, 10.0));
    if (next == delaySeconds)
        return std::nullopt;
    return next;
}

double audioDelayDragValue(double value) {
    return roundToTenth(value);
}

std::optional<double> styleSliderKeyStep(double value, double minimum, double maximum,
                                         double step, int direction) {
    // The last step may be a short one: 1.95 with step 0.1 and maximum 2.0 stops at 2.0, and the
    // next press returns none. Unlike the audio delay, the value is not rounded.
    const double next = std::clamp(value + step * direction, minimum, maximum);
    if (next == value)
        return std::nullopt;
    return next;
}

int sliderDivisions(double minimum, double maximum, double step) {
    // Rounded rather than truncated, because 0.3 / 0.1 is 2.9999999999999996 in doubles and must
    // count as 3 divisions. The step must not be zero.
    return int(std::lround((maximum - minimum) / step));
}

// Keeps the result within 10 s either way: 9900 ms plus 250 gives 10000.
int subtitleDelayChipMs(int delayMs, int deltaMs) {
    return std::clamp(delayMs + deltaMs, -10000, 10000);
}

double overlayOneLineTopPx(double textScale, double restingFraction, double fontScale,
                           double screenHeight) {
    return restingTopPx(1, textScale, restingFraction, 0.04 * fontScale, screenHeight);
}

double subtitleStyleSheetLift(double overlayTop, double engineTop, double screenHeight) {
    // std::clamp with crossed bounds is undefined; the cap keeps the sheet on a tiny screen.
    return std::min(0.4 * screenHeight, std::max(96.0, std::max(overlayTop, engineTop) + 24));
}

double subtitleStyleSheetLift(const SubtitleStyle& style, double textScale, double screenHeight,
                              SubtitleTextArea area) {
    // A zero, negative or non-finite height, or a non-finite bottom, falls back to the whole
    // screen. The negated comparison also catches NaN.
    if (!(area.height > 0) || !std::isfinite(area.height) || !std::isfinite(area.bottom))
        area = {.bottom = 0, .height = screenHeight};
    const double resting = plainTextRestingFraction(style);
    // Both tops are computed within the text area and then raised by its bottom edge, so they
    // share the screen's coordinates that the lift is measured in.
    const double overlay =
        area.bottom + overlayOneLineTopPx(textScale, resting, style.fontScale, area.height);
    const double engine =
        area.bottom + (resting + mpvPlainTextLineFraction(style)) * area.height;
    return subtitleStyleSheetLift(overlay, engine, screenHeight);
}

double queueInitialOffset(int index) {
    // Leaves one row visible above the current one: index 5 scrolls by 4 rows, while 0, 1 and a
    // negative index stay at the top.
    return index < 2 ? 0.0 : (index - 1) * kQueueRowHeight;
}

std::optional<double> queueCorrectedOffset(int currentIndex, double offset, double maxOffset) {
    if (currentIndex < 0)
        return std::nullopt;
    // The upper bound is raised to 0 because std::clamp needs ordered bounds, and a list shorter
    // than its view could report a negative maximum.
    const double target = std::clamp((currentIndex - 1) * kQueueRowHeight, 0.0,
                                     std::max(0.0, maxOffset));
    // A difference of up to half a unit counts as already in place, which avoids needless small
    // scroll corrections.
    if (std::abs(offset - target) <= 0.5)
        return std::nullopt;
    return target;
}

QString queueMediaRef(const PlayerMediaItem& item) {
    // The path is preferred and the URL stands in for it; the source id prefix keeps equal paths
    // on different sources apart.
    const QString location = item.path().value_or(item.url());
    return item.sourceId() ? *item.sourceId() + u':' + location : location;
}

// Returns -1 for an empty list, and the first row when nothing is selected or the selected id is
// not in the list.
int subtitleDialogFocusIndex(const std::vector<SubtitleTrackInfo>& tracks,
                             const std::optional<QString>& selectedId) {
    if (tracks.empty())
        return -1;
    if (selectedId) {
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (tracks[i].id == *selectedId)
                return int(i);
        }
    }
    return 0;
}

bool QueueDownloadItem::isSelectable() const {
    // An item without a download, or with one that is paused or failed, can be picked; any other
    // status blocks it.
    return !status || *status == DownloadStatus::paused || *status == DownloadStatus::failed;
}

// Yields one row per queue item in the same order, so a row index is also a queue index. The
// selection relies on this for the current item.
std::vector<QueueDownloadItem> queueDownloadItems(const std::vector<PlayerMediaItem>& items,
                                                  const std::vector<DownloadItem>& downloads) {
    std::vector<QueueDownloadItem> rows;
    rows.reserve(items.size());
    for (const PlayerMediaItem& item : items) {
        QueueDownloadItem row{item, std::nullopt, std::nullopt};
        if (item.sourceId() && item.path()) {
            const auto found = std::find_if(downloads.begin(), downloads.end(), [&](const DownloadItem& d) {
                // Both source and path must match, since a path alone can occur on several
                // sources. The first match wins.
                return d.sourceId == *item.sourceId() && d.sourcePath == *item.path();
            });
            if (found != downloads.end()) {
                row.status = found->status;
                row.progress = found->progress;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<QString> queueDownloadSubtitle(const PlayQueueState& queue) {
    // Takes the text after the last slash, so "/shows/season1" gives "season1".
    if (queue.directoryPath)
        return queue.directoryPath->section(u'/', -1);
    if (queue.items.empty())
        return std::nullopt;
    return queue.items.front().subtitle();
}

int wholePercent(double progress) {
    if (!std::isfinite(progress))
        return 0;
    // Truncates, so 0.999 shows 99 rather than an early 100. Non-finite progress was turned away
    // above because it cannot be converted to int.
    return int(std::clamp(progress, 0.0, 1.0) * 100);
}

std::optional<DownloadRequest> downloadRequestFor(const PlayerMediaItem& item, SourceType type) {
    // Source id and path are what identify a download, so an item with a URL alone gives no
    // request.
    if (!item.sourceId() || !item.path())
        return std::nullopt;
    DownloadRequest request{
        .sourceId = *item.sourceId(),
        .sourceType = toWire(type),
        .sourcePath = *item.path(),
        .title = item.title(),
        .imageUrl = item.thumbnailUrl(),
    };
    // Metadata is optional: without an object these fields stay unset, and a missing or wrongly
    // typed key leaves just its own field empty.
    if (item.metadata() && item.metadata()->is_object()) {
        const nlohmann::ordered_json& m = *item.metadata();
        request.fileSize = metadataInteger(m, "fileSize");
        request.mediaRefId = metadataText(m, "mediaRefId");
        request.seriesId = metadataText(m, "seriesId");
        request.seasonId = metadataText(m, "seasonId");
        request.episodeNumber = metadataInteger(m, "episodeNumber");
        request.seriesName = metadataText(m, "seriesName");
        request.seasonNumber = metadataInteger(m, "seasonNumber");
        request.totalSeasons = metadataInteger(m, "totalSeasons");
        request.embyItemId = metadataText(m, "embyItemId");
    }
    return request;
}

QueueDownloadSelection::QueueDownloadSelection(std::vector<QueueDownloadItem> rows,
                                               int currentIndex)
    : rows_(std::move(rows)), currentIndex_(currentIndex) {
    // The current item starts both picked and focused. If it cannot be picked, focus goes to the
    // first row that can, and nothing is picked yet.
    if (selectable(currentIndex_)) {
        selected_.insert(currentIndex_);
        focusIndex_ = currentIndex_;
        return;
    }
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (selectable(i)) {
            focusIndex_ = i;
            break;
        }
    }
}

bool QueueDownloadSelection::selectable(int index) const {
    // The bounds are tested first, so callers may pass an index such as -1 and get false.
    return index >= 0 && index < int(rows_.size()) && rows_[size_t(index)].isSelectable();
}

bool QueueDownloadSelection::anySelectable() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const QueueDownloadItem& row) { return row.isSelectable(); });
}

bool QueueDownloadSelection::allSelected() const {
    // Without this check the loop below would find no unpicked row and report an empty choice as
    // complete.
    if (!anySelectable())
        return false;
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (selectable(i) && !selected_.contains(i))
            return false;
    }
    return true;
}

std::vector<int> QueueDownloadSelection::picked() const {
    std::vector<int> picked;
    for (int index : selected_) {
        if (selectable(index))
            picked.push_back(index);
    }
    return picked;
}

void QueueDownloadSelection::toggle(int index) {
    if (!selectable(index))
        return;
    // erase() returns how many entries it removed, so 0 means the row was not picked and is now
    // added.
    if (!selected_.erase(index))
        selected_.insert(index);
}

void QueueDownloadSelection::selectAll() {
    // Must be read before the clear, which would make it false. When every selectable row was
    // already picked, the call works as "select none".
    const bool clear = allSelected();
    selected_.clear();
    if (clear)
        return;
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (selectable(i))
            selected_.insert(i);
    }
}

void QueueDownloadSelection::selectFromCurrent() {
    selected_.clear();
    // Replaces the earlier choice. A negative current index starts at row 0, and one past the end
    // leaves nothing picked.
    for (int i = std::max(0, currentIndex_); i < int(rows_.size()); ++i) {
        if (selectable(i))
            selected_.insert(i);
    }
}

} // namespace kestro
