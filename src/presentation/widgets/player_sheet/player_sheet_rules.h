#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "data/models/download_record.h"
#include "data/models/source_type.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_tracks.h"
#include "domain/subtitle/subtitle_style.h"
#include "player/models/track.h"

namespace kestro {

struct SubtitleTrackInfo;

// The rules the player's sheets share: value texts, which track rows are selected, slider
// steps, where a list starts scrolled, and the download sheet's selection. Pure; UI thread or
// not.

// A delay as the sheets show it: "0.0s" for exactly zero, otherwise one decimal with "+" before
// a positive value (a negative one carries its own minus), then "s". So 0.04 reads "+0.0s".
QString signedSecondsText(double seconds);
// The settings sheet's summary of the subtitle style: "100% · 6% · 0.0s" for the default.
QString subtitleStyleSummary(const SubtitleStyle& style);

// A row's title: the track's title when not empty, else "#" and its id.
QString trackRowTitle(const velune::TrackInfo& track);
// Whether a track row is marked: the selection when it names a real track, else the id the
// engine says it plays, else every track marked as default.
bool isTrackSelected(const velune::TrackInfo& track, const std::optional<QString>& selectionId,
                     const std::optional<QString>& resolvedId);
// The real tracks (neither "auto" nor "no") in list order.
template <typename T>
std::vector<T> realTracks(const std::vector<T>& tracks);
// The bitrate in kbps, halves away from zero: 2,500 b/s gives 3, 2,499 gives 2.
long long kbpsOf(int bitsPerSecond);
// The audio row's detail: codec upper case, the language or `unknownLanguage`, the channels.
QString audioTrackDetail(const velune::TrackInfo& track, const QString& unknownLanguage,
                         const std::function<QString(int)>& channels);
// The video row's detail: codec upper case, "w×h" when both are known, "n kbps"; empty when
// none of them is.
QString videoTrackDetail(const velune::TrackInfo& track);

// The audio delay slider: Left (-1) or Right (+1) by 0.1 s within ±10 s, rounded to one
// decimal; none when the value would not change (at an end).
std::optional<double> audioDelayKeyStep(double delaySeconds, int direction);
// A drag's value rounded to one decimal, as the delay slider applies it.
double audioDelayDragValue(double value);
// A style slider's key step: value plus or minus step, clamped, not rounded; none when the
// clamped value equals the current one.
std::optional<double> styleSliderKeyStep(double value, double minimum, double maximum,
                                         double step, int direction);
// The divisions of a slider from minimum to maximum in steps.
int sliderDivisions(double minimum, double maximum, double step);
// A subtitle delay quick chip: the delay moved by deltaMs, held within ±10,000 ms.
int subtitleDelayChipMs(int delayMs, int deltaMs);

// How far above the bottom edge the top of a one-line plain-text subtitle sits when the app's
// overlay draws it: H·r plus one line of 0.04·s·H at line height 1.4, scaled by the user's text
// scaling.
double overlayOneLineTopPx(double textScale, double restingFraction, double fontScale,
                           double screenHeight);
// The subtitle style sheet's lift: the higher of the overlay's and the engine's one-line tops,
// plus 24, held between 96 and 0.4·H. On a screen under 240 px the upper bound wins.
double subtitleStyleSheetLift(double overlayTop, double engineTop, double screenHeight);
// Where plain-text subtitles rest: a text area `height` tall whose bottom is `bottom` above the
// screen's bottom edge. A picture letterboxed in a taller screen has its area above the bar.
struct SubtitleTextArea {
    double bottom = 0;
    double height = 0;
};
// The same from the style, the screen and the text area: both one-line tops are measured in the
// area and raised by its bottom. An area without height is the whole screen.
double subtitleStyleSheetLift(const SubtitleStyle& style, double textScale, double screenHeight,
                              SubtitleTextArea area);

// Where a 64-px-row list starts: the row before `index` at the top, or 0 below index 2.
double queueInitialOffset(int index);
// The first-frame correction of the play queue list: the target clamped to the list's largest
// offset; none when the list is already within half a pixel of it or nothing is current.
std::optional<double> queueCorrectedOffset(int currentIndex, double offset, double maxOffset);
inline constexpr double kQueueRowHeight = 64;
// A queue row thumbnail's media reference: "sourceId:path" (or the URL without a path), and
// the path or URL alone without a source id.
QString queueMediaRef(const PlayerMediaItem& item);

// The subtitle dialog's initial focus: the selected track's position, else the first; -1 for
// an empty list.
int subtitleDialogFocusIndex(const std::vector<SubtitleTrackInfo>& tracks,
                             const std::optional<QString>& selectedId);

// One row of the queue download sheet, fixed when the sheet opens.
struct QueueDownloadItem {
    PlayerMediaItem item;
    std::optional<DownloadStatus> status;
    std::optional<double> progress;

    // Nothing downloaded yet, or a download that stopped: paused or failed.
    bool isSelectable() const;
    bool operator==(const QueueDownloadItem&) const = default;
};

// A row per queue item with the first download of the same source and path.
std::vector<QueueDownloadItem> queueDownloadItems(const std::vector<PlayerMediaItem>& items,
                                                  const std::vector<DownloadItem>& downloads);
// The line under the sheet's title: the folder's last segment ("" after a trailing "/"), else
// the first item's subtitle.
std::optional<QString> queueDownloadSubtitle(const PlayQueueState& queue);
// A running download's whole percentage, cut: 0.999 gives 99.
int wholePercent(double progress);
// The request for an item of a source of this kind; none without a source id or path. Metadata
// of another type than the field's gives none: an integer field takes an integer or a whole
// number, a text field only a string.
std::optional<DownloadRequest> downloadRequestFor(const PlayerMediaItem& item, SourceType type);

// The download sheet's selection over its rows.
class QueueDownloadSelection {
public:
    QueueDownloadSelection(std::vector<QueueDownloadItem> rows, int currentIndex);

    const std::vector<QueueDownloadItem>& rows() const { return rows_; }
    int currentIndex() const { return currentIndex_; }
    // The current row when selectable, else the first selectable one, else -1.
    int focusIndex() const { return focusIndex_; }
    bool anySelectable() const;
    bool isSelected(int index) const { return selected_.contains(index); }
    bool allSelected() const;
    int pickedCount() const { return int(picked().size()); }
    // The selected selectable rows in ascending order.
    std::vector<int> picked() const;

    void toggle(int index);
    // Clears when all are selected, else selects every selectable row.
    void selectAll();
    // Every selectable row from the current one to the end.
    void selectFromCurrent();

private:
    bool selectable(int index) const;

    std::vector<QueueDownloadItem> rows_;
    int currentIndex_;
    int focusIndex_ = -1;
    std::set<int> selected_;
};

template <typename T>
std::vector<T> realTracks(const std::vector<T>& tracks) {
    std::vector<T> real;
    for (const T& track : tracks) {
        if (!isPseudoTrackId(track.id))
            real.push_back(track);
    }
    return real;
}

} // namespace kestro
