/*
 * Checks the plain rules behind the player's sheets: the texts they show, which track row is
 * marked, how sliders step, how high the subtitle style sheet sits, where queue lists scroll and
 * what can be downloaded. The tests pass literal values to free functions and to one small
 * selection class, without a window or an event loop. Three builders make the inputs with just the
 * fields a rule looks at. An empty optional among the results mostly means that there is nothing
 * to do or to show. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/subtitle/subtitle_notifier.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"

using namespace kestro;

namespace {

// Without a second argument the default flag stays unknown, which is not the same as false.
velune::AudioTrack audio(QString id, std::optional<bool> isDefault = std::nullopt) {
    velune::AudioTrack track;
    track.id = std::move(id);
    track.isDefault = isDefault;
    return track;
}

PlayerMediaItem item(QString title, std::optional<QString> sourceId, std::optional<QString> path,
                     PlayerMediaItem::Extras extras = {}) {
    QString url = QStringLiteral("file:///x/") + title;
    return PlayerMediaItem(std::move(url), std::move(title), std::move(sourceId), std::move(path),
                           std::move(extras));
}

// A row has a progress exactly when it has a status, as a row without a download has neither.
QueueDownloadItem row(std::optional<DownloadStatus> status) {
    return {item(QStringLiteral("e"), QStringLiteral("s"), QStringLiteral("/e")), status,
            status ? std::optional(0.5) : std::nullopt};
}

} // namespace

TEST(PlayerSheetRulesTest, DelaysAndTheStyleSummaryReadAsTheSheetsShowThem) {
    // The sign comes from the value before rounding: 0.04 shows as +0.0s and −0.04 as −0.0s, while
    // an exact 0 has no sign.
    const struct {
        double seconds;
        const char* text;
    } delays[] = {{0, "0.0s"},    {0.04, "+0.0s"}, {-0.04, "-0.0s"},
                  {1.0, "+1.0s"}, {-1.0, "-1.0s"}, {10.0, "+10.0s"}, {-2.35, "-2.4s"}};
    for (const auto& d : delays)
        EXPECT_EQ(signedSecondsText(d.seconds), QString::fromUtf8(d.text)) << d.seconds;

    // The parts are font scale, vertical position and delay. The delay is stored in milliseconds
    // but shown in seconds, so 40 ms becomes 0.04 and reads +0.0s.
    EXPECT_EQ(subtitleStyleSummary(SubtitleStyle{}), QStringLiteral("100% · 6% · 0.0s"));
    EXPECT_EQ(subtitleStyleSummary({.fontScale = 1.15, .verticalPositionPercent = 0.3, .delayMs = 40}),
              QStringLiteral("115% · 30% · +0.0s"));
    EXPECT_EQ(subtitleStyleSummary({.fontScale = 0.5, .verticalPositionPercent = 0, .delayMs = -40}),
              QStringLiteral("50% · 0% · -0.0s"));
}

TEST(PlayerSheetRulesTest, TheSelectionThenTheEngineThenTheDefaultMarkARow) {
    // Two of the three tracks are defaults, so a case that marks every default looks different
    // from one that marks a single row.
    const auto first = audio(QStringLiteral("1"), true);
    const auto second = audio(QStringLiteral("2"), false);
    const auto third = audio(QStringLiteral("3"), true);
    const struct {
        const char* what;
        std::optional<QString> selection;
        std::optional<QString> resolved;
        // One flag per row, in the order first, second, third.
        bool expected[3];
    } cases[] = {
        {"a real selection wins over the engine", QStringLiteral("2"), QStringLiteral("1"),
         {false, true, false}},
        {"auto follows the engine", QStringLiteral("auto"), QStringLiteral("2"), {false, true, false}},
        {"no selection follows the engine", std::nullopt, QStringLiteral("3"), {false, false, true}},
        {"auto without an answer marks every default", QStringLiteral("auto"), std::nullopt,
         {true, false, true}},
        {"off without an answer marks every default", QStringLiteral("no"), std::nullopt,
         {true, false, true}},
        {"an engine id naming no row marks none", QStringLiteral("auto"), QStringLiteral("9"),
         {false, false, false}},
    };
    // "auto" and "no" name no real track, so the engine's id decides next. The default flag counts
    // only when the engine gives no id: an unknown id such as 9 leaves all rows unmarked.
    for (const auto& c : cases) {
        EXPECT_EQ(isTrackSelected(first, c.selection, c.resolved), c.expected[0]) << c.what;
        EXPECT_EQ(isTrackSelected(second, c.selection, c.resolved), c.expected[1]) << c.what;
        EXPECT_EQ(isTrackSelected(third, c.selection, c.resolved), c.expected[2]) << c.what;
    }

    // The two pseudo tracks stand before and between the real ones, so the filter has to drop them
    // wherever they are and keep the order of the rest.
    const std::vector<velune::AudioTrack> listed{velune::AudioTrack::autoTrack(), first,
                                                 velune::AudioTrack::noTrack(), second};
    const auto real = realTracks(listed);
    ASSERT_EQ(real.size(), 2u);
    EXPECT_EQ(real[0].id, QStringLiteral("1"));
    EXPECT_EQ(real[1].id, QStringLiteral("2"));
}

TEST(PlayerSheetRulesTest, TrackRowsShowTheirTitleAndDetailParts) {
    velune::TrackInfo bare;
    bare.id = QStringLiteral("4");
    EXPECT_EQ(trackRowTitle(bare), QStringLiteral("#4"));
    // A title that is present but empty counts as missing, so the row falls back to the id again.
    bare.title = QString();
    EXPECT_EQ(trackRowTitle(bare), QStringLiteral("#4"));
    bare.title = QStringLiteral("Commentary");
    EXPECT_EQ(trackRowTitle(bare), QStringLiteral("Commentary"));

    // The caller supplies the wording of the channel count, which keeps the rule free of
    // translated text.
    const auto channels = [](int n) { return QString::number(n) + QStringLiteral(" ch"); };
    velune::TrackInfo sound;
    // The fallback label appears only when no part is known; a single known part replaces it.
    EXPECT_EQ(audioTrackDetail(sound, QStringLiteral("Unknown"), channels), QStringLiteral("Unknown"));
    sound.codec = QStringLiteral("aac");
    sound.language = QStringLiteral("jpn");
    sound.audiochannels = 6;
    EXPECT_EQ(audioTrackDetail(sound, QStringLiteral("Unknown"), channels),
              QStringLiteral("AAC · jpn · 6 ch"));
    // Zero channels means unknown: the part is left out and not shown as "0 ch".
    sound.audiochannels = 0;
    EXPECT_EQ(audioTrackDetail(sound, QStringLiteral("Unknown"), channels), QStringLiteral("AAC · jpn"));

    // Bits per second are divided by 1000 and rounded with halves going up. 2500 gives 3, where
    // rounding halves to even would give 2; 2499 gives 2.
    const struct {
        std::optional<int> bitrate;
        long long kbps;
    } rates[] = {{2500, 3}, {2499, 2}, {1500, 2}, {1000000, 1000}};
    for (const auto& r : rates)
        EXPECT_EQ(kbpsOf(*r.bitrate), r.kbps) << *r.bitrate;

    // The same track is filled in step by step, so each check adds to the fields set before it.
    velune::TrackInfo picture;
    EXPECT_EQ(videoTrackDetail(picture), QString()) << "nothing known: no detail line";
    picture.w = 640;
    EXPECT_EQ(videoTrackDetail(picture), QString()) << "a width without a height";
    picture.bitrate = 0;
    EXPECT_EQ(videoTrackDetail(picture), QString()) << "a zero bitrate";
    // The height completes the size, and the line now has its three parts in order: codec in
    // capitals, size, rate.
    picture.h = 360;
    picture.codec = QStringLiteral("h264");
    picture.bitrate = 2500;
    EXPECT_EQ(videoTrackDetail(picture), QStringLiteral("H264 · 640×360 · 3 kbps"));
}

// A key step returns the new value, or nothing when the value would stay as it is, so a caller can
// skip storing it.
TEST(PlayerSheetRulesTest, SliderKeysStepWithinTheirRangeAndStopAtTheEnds) {
    EXPECT_EQ(audioDelayKeyStep(0, 1), 0.1);
    EXPECT_EQ(audioDelayKeyStep(-1.0, -1), -1.1);
    // 9.95 + 0.1 would be 10.05, so the step is cut to the end of the range and still counts as a
    // change.
    EXPECT_EQ(audioDelayKeyStep(9.95, 1), 10.0);
    EXPECT_EQ(audioDelayKeyStep(10.0, 1), std::nullopt) << "held Right at the end changes nothing";
    EXPECT_EQ(audioDelayKeyStep(-10.0, -1), std::nullopt);
    // Ten steps from 0 land on 1.0 exactly, not on an accumulated 0.9999999.
    double delay = 0;
    // Dereferencing is fine here because the delay stays far below 10, so each step has a result.
    for (int i = 0; i < 10; ++i)
        delay = *audioDelayKeyStep(delay, 1);
    EXPECT_EQ(delay, 1.0);
    // A drag snaps to the nearest tenth: −0.449999 lies just on the −0.4 side of the middle.
    EXPECT_EQ(audioDelayDragValue(-0.449999), -0.4);

    // Three Right presses from 1.0 store the plain sum; the display still reads 115 %.
    double scale = 1.0;
    for (int i = 0; i < 3; ++i)
        scale = *styleSliderKeyStep(scale, 0.5, 2.0, 0.05, 1);
    // The expected value repeats the same additions in the same order, because the comparison is
    // exact and a literal 1.15 may differ in its last bit.
    EXPECT_EQ(scale, 1.0 + 0.05 + 0.05 + 0.05);
    EXPECT_EQ(std::lround(scale * 100), 115);
    EXPECT_EQ(styleSliderKeyStep(2.0, 0.5, 2.0, 0.05, 1), std::nullopt);
    EXPECT_EQ(styleSliderKeyStep(0.29, 0, 0.3, 0.01, 1), 0.3);
    // 15000 + 100 is cut to 10000. That differs from the stored 15000, so a value is returned
    // although the step went up.
    EXPECT_EQ(styleSliderKeyStep(15000, -10000, 10000, 100, 1), 10000.0)
        << "a stored delay beyond the slider is pulled into its range";

    // Range divided by step: 1.5 / 0.05 = 30. Such a quotient can fall just below the whole number
    // in floating point, so it has to be rounded; cutting it off could lose a division.
    EXPECT_EQ(sliderDivisions(0.5, 2.0, 0.05), 30);
    EXPECT_EQ(sliderDivisions(0, 0.3, 0.01), 30);
    EXPECT_EQ(sliderDivisions(-10000, 10000, 100), 200);
    EXPECT_EQ(sliderDivisions(-10, 10, 0.1), 200);

    // The sum is cut to ±10000 after adding: 9500 + 1000 = 10500 gives 10000, and 15000 − 1000 =
    // 14000 gives 10000 as well. Unlike a key step, a chip returns a number even when nothing
    // changes.
    const struct {
        int delay, delta, expected;
    } chips[] = {{9500, 1000, 10000}, {10000, 1000, 10000}, {15000, 1000, 10000},
                 {15000, -1000, 10000}, {0, -1000, -1000}, {-9800, -1000, -10000}};
    for (const auto& c : chips)
        EXPECT_EQ(subtitleDelayChipMs(c.delay, c.delta), c.expected) << c.delay << " " << c.delta;
}

TEST(PlayerSheetRulesTest, TheStyleSheetRisesAboveTheSubtitleLineWithinItsBounds) {
    // 1080 px: the app's line top is 1080·0.06 + 0.04·1080·1.4 = 125.28, so 149.28 with the margin.
    EXPECT_NEAR(overlayOneLineTopPx(1.0, 0.06, 1.0, 1080), 125.28, 1e-9);
    // The margin of 24 px goes on top of 125.28; the lower value of 100 passed beside it does not
    // change the result.
    EXPECT_NEAR(subtitleStyleSheetLift(125.28, 100, 1080), 149.28, 1e-9);
    // Even 20 + 24 = 44 stays below the least lift of 96.
    EXPECT_EQ(subtitleStyleSheetLift(10, 20, 1080), 96) << "the lower bound";
    EXPECT_NEAR(subtitleStyleSheetLift(900, 0, 1080), 432, 1e-9) << "at most 0.4·H";
    // At a height of 200 the cap is 0.4 · 200 = 80, below the least lift of 96. std::clamp is
    // undefined for bounds crossed like this, so the order in which they are applied matters.
    EXPECT_NEAR(subtitleStyleSheetLift(10, 10, 200), 80, 1e-9) << "crossed bounds: the cap wins";

    // This overload works out the line tops from the style itself, so the results are compared
    // with each other and with the cap, not with fixed numbers. An area left at its defaults
    // stands for the whole screen.
    const double plain = subtitleStyleSheetLift(SubtitleStyle{}, 1.0, 1080, {});
    const double larger = subtitleStyleSheetLift({.fontScale = 2.0}, 1.0, 1080, {});
    EXPECT_GT(larger, plain);
    EXPECT_LE(
        subtitleStyleSheetLift({.fontScale = 2.0, .verticalPositionPercent = 0.3}, 2.0, 1080, {}),
        432 + 1e-9);
    EXPECT_DOUBLE_EQ(subtitleStyleSheetLift(SubtitleStyle{}, 1.0, 1080, {.bottom = 0, .height = 1080}),
                     plain)
        << "an area without height is the whole screen";

    // A 16:9 picture in 1024×768 rests its subtitles in a 576 px area that ends 96 px above the
    // edge: the line's top is 96 + 576·0.06 + 0.04·576·1.4, and the sheet clears it.
    const double letterboxed =
        subtitleStyleSheetLift(SubtitleStyle{}, 1.0, 768, {.bottom = 96, .height = 576});
    // In numbers: 96 + 34.56 + 32.256 = 162.816, and 186.816 with the margin. That is well under
    // the cap of 307.2, so the cap does not hide a wrong result.
    EXPECT_GE(letterboxed, 96 + overlayOneLineTopPx(1.0, 0.06, 1.0, 576) + 24 - 1e-9);
    EXPECT_LE(letterboxed, 0.4 * 768);
}

TEST(PlayerSheetRulesTest, QueueListsStartWithTheRowBeforeTheCurrentOneAtTheTop) {
    // Rows are 64 px high and the offset is (index − 1) · 64, not below 0: row 2 gives 64, with
    // row 1 at the top.
    EXPECT_EQ(queueInitialOffset(0), 0);
    EXPECT_EQ(queueInitialOffset(1), 0);
    EXPECT_EQ(queueInitialOffset(2), 64);
    EXPECT_EQ(queueInitialOffset(19), 18 * 64);

    // The last of 20 rows in a list that shows 6 of them: the correction ends flush.
    const double maxOffset = 20 * 64 + 16 - 6 * 64;
    // The largest offset is 1280 + 16 − 384 = 912, while row 19 asks for 18 · 64 = 1152, so the
    // correction comes back to 912.
    EXPECT_EQ(queueCorrectedOffset(19, queueInitialOffset(19), maxOffset), maxOffset);
    // No value means that the list already stands where it should and is not moved.
    EXPECT_EQ(queueCorrectedOffset(2, 64, maxOffset), std::nullopt);
    EXPECT_EQ(queueCorrectedOffset(2, 64.4, maxOffset), std::nullopt) << "within half a pixel";
    EXPECT_EQ(queueCorrectedOffset(2, 0, maxOffset), 64);
    EXPECT_EQ(queueCorrectedOffset(5, 256, 0), 0) << "a list shorter than its view";
    // An index of −1 means there is no current row, so the list stays wherever it is.
    EXPECT_EQ(queueCorrectedOffset(-1, 100, maxOffset), std::nullopt);

    // The reference is the path, or the address when there is no path, with the source id and a
    // colon in front when there is one.
    EXPECT_EQ(queueMediaRef(item(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("/a"))),
              QStringLiteral("s:/a"));
    EXPECT_EQ(queueMediaRef(item(QStringLiteral("a"), QStringLiteral("s"), std::nullopt)),
              QStringLiteral("s:file:///x/a"));
    EXPECT_EQ(queueMediaRef(item(QStringLiteral("a"), std::nullopt, QStringLiteral("/a"))),
              QStringLiteral("/a"));
    EXPECT_EQ(queueMediaRef(item(QStringLiteral("a"), std::nullopt, std::nullopt)),
              QStringLiteral("file:///x/a"));
}

TEST(PlayerSheetRulesTest, TheSubtitleDialogFocusesTheSelectedTrackOrTheFirst) {
    // The "off" entry takes index 0, so the tracks with ids 1 and 2 have the same numbers as
    // indexes.
    std::vector<SubtitleTrackInfo> tracks{SubtitleTrackInfo::off()};
    for (const char* id : {"1", "2"}) {
        SubtitleTrackInfo track;
        track.id = QString::fromLatin1(id);
        tracks.push_back(track);
    }
    EXPECT_EQ(subtitleDialogFocusIndex(tracks, QStringLiteral("2")), 2);
    EXPECT_EQ(subtitleDialogFocusIndex(tracks, std::nullopt), 0);
    EXPECT_EQ(subtitleDialogFocusIndex(tracks, QStringLiteral("9")), 0);
    // With no rows there is nothing to focus, and −1 says so; 0 would name a row that does not
    // exist.
    EXPECT_EQ(subtitleDialogFocusIndex({}, QStringLiteral("1")), -1);
}

TEST(PlayerSheetRulesTest, DownloadRowsTakeTheFirstDownloadOfTheirSourceAndPath) {
    DownloadItem paused;
    paused.sourceId = QStringLiteral("s");
    paused.sourcePath = QStringLiteral("/a");
    paused.status = DownloadStatus::paused;
    paused.progress = 0.25;
    // Has the source and path of the paused download but another status, so the status shows which
    // of the two was taken.
    DownloadItem later = paused;
    later.status = DownloadStatus::completed;
    DownloadItem otherSource = paused;
    otherSource.sourceId = QStringLiteral("t");
    otherSource.sourcePath = QStringLiteral("/b");
    otherSource.status = DownloadStatus::downloading;

    // The other source's download of /b comes first in the list, so a match by path alone would
    // wrongly give it to row b. Of the two downloads of /a the earlier one wins.
    const auto rows = queueDownloadItems(
        {item(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("/a")),
         item(QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("/b")),
         item(QStringLiteral("c"), std::nullopt, QStringLiteral("/a"))},
        {otherSource, paused, later});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].status, DownloadStatus::paused);
    EXPECT_EQ(rows[0].progress, 0.25);
    EXPECT_EQ(rows[1].status, std::nullopt) << "the same path of another source";
    EXPECT_EQ(rows[2].status, std::nullopt) << "no source id";

    // A paused or failed download can be picked again; one that is waiting, running or complete
    // can't.
    const struct {
        std::optional<DownloadStatus> status;
        bool selectable;
    } kinds[] = {{std::nullopt, true},
                 {DownloadStatus::paused, true},
                 {DownloadStatus::failed, true},
                 {DownloadStatus::pending, false},
                 {DownloadStatus::downloading, false},
                 {DownloadStatus::completed, false}};
    for (const auto& k : kinds)
        EXPECT_EQ(row(k.status).isSelectable(), k.selectable);

    // The percentage is cut, not rounded, so 100 does not appear before the end: 0.999 gives 99.
    EXPECT_EQ(wholePercent(0.999), 99);
    EXPECT_EQ(wholePercent(1.0), 100);
    // Converting NaN to an integer is undefined in C++, so it needs a case of its own.
    EXPECT_EQ(wholePercent(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(PlayerSheetRulesTest, TheDownloadSubtitleIsTheFolderNameOrTheFirstItemsLine) {
    PlayQueueState queue;
    queue.items.push_back(item(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("/a"),
                               {.subtitle = QStringLiteral("S1E1")}));
    // Without a folder the first item's own subtitle is used.
    EXPECT_EQ(queueDownloadSubtitle(queue), QStringLiteral("S1E1"));
    queue.directoryPath = QStringLiteral("/Shows/Series/Season 1");
    EXPECT_EQ(queueDownloadSubtitle(queue), QStringLiteral("Season 1"));
    queue.directoryPath = QStringLiteral("/Shows/Series/");
    // The name is what follows the last slash. After a trailing slash that is an empty text, and
    // the first item's line does not step in for it.
    EXPECT_EQ(queueDownloadSubtitle(queue), QString());
    // No folder and no items give no subtitle at all, which differs from an empty one.
    EXPECT_EQ(queueDownloadSubtitle(PlayQueueState{}), std::nullopt);
}

TEST(PlayerSheetRulesTest, TheDownloadSelectionFollowsTheRowsThatCanStillBeDownloaded) {
    using S = DownloadStatus;
    // An empty pair of braces in these lists is a row without a download, which can be picked.
    const auto make = [](std::initializer_list<std::optional<S>> statuses) {
        std::vector<QueueDownloadItem> rows;
        for (const auto& s : statuses)
            rows.push_back(row(s));
        return rows;
    };

    // The second argument is the index of the current row. It starts out picked if it can be
    // downloaded.
    QueueDownloadSelection failedCurrent(make({std::nullopt, S::failed, S::completed}), 1);
    EXPECT_TRUE(failedCurrent.isSelected(1)) << "a current item that failed is preselected";
    EXPECT_EQ(failedCurrent.focusIndex(), 1);

    QueueDownloadSelection runningCurrent(make({S::completed, S::downloading, S::paused, {}}), 1);
    EXPECT_EQ(runningCurrent.pickedCount(), 0);
    // Row 0 is complete and the current row 1 is running, so the focus moves on to row 2.
    EXPECT_EQ(runningCurrent.focusIndex(), 2) << "the first row that can be downloaded";
    runningCurrent.toggle(0);
    EXPECT_EQ(runningCurrent.pickedCount(), 0) << "a completed row cannot be picked";
    runningCurrent.selectAll();
    // Selecting all skips rows 0 and 1, and the selection counts as complete without them.
    EXPECT_EQ(runningCurrent.picked(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(runningCurrent.allSelected());
    runningCurrent.selectAll();
    EXPECT_EQ(runningCurrent.pickedCount(), 0) << "pressed twice it clears again";
    runningCurrent.toggle(3);
    runningCurrent.toggle(2);
    EXPECT_EQ(runningCurrent.picked(), (std::vector<int>{2, 3})) << "ascending, whatever the order";
    runningCurrent.toggle(3);
    EXPECT_EQ(runningCurrent.picked(), (std::vector<int>{2}));

    QueueDownloadSelection fromCurrent(make({{}, {}, S::pending, {}, {}}), 2);
    // Row 0 is picked first to show that selecting from the current row replaces the earlier picks
    // and does not add to them.
    fromCurrent.toggle(0);
    fromCurrent.selectFromCurrent();
    EXPECT_EQ(fromCurrent.picked(), (std::vector<int>{3, 4}))
        << "rows above are dropped, and the current one when it cannot be downloaded";
    QueueDownloadSelection lastCurrent(make({{}, {}, {}}), 2);
    lastCurrent.selectFromCurrent();
    EXPECT_EQ(lastCurrent.picked(), (std::vector<int>{2}));

    QueueDownloadSelection nothingLeft(make({S::completed, S::downloading}), 0);
    EXPECT_FALSE(nothingLeft.anySelectable());
    // With no row to pick, "all selected" is false, although a plain check over zero rows would
    // come out true.
    EXPECT_FALSE(nothingLeft.allSelected());
    EXPECT_EQ(nothingLeft.focusIndex(), -1);
    QueueDownloadSelection empty({}, -1);
    EXPECT_EQ(empty.focusIndex(), -1);
}

TEST(PlayerSheetRulesTest, DownloadRequestsTakeOnlyMetadataOfTheFieldsType) {
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = QStringLiteral("http://127.0.0.1/p.jpg");
    // Mixes fitting values with wrong ones: a number for a text, a null, a fraction and a text for
    // a whole number. A wrong one empties its own field and leaves the others alone.
    extras.metadata = nlohmann::ordered_json{
        {"fileSize", 1234567890123LL}, {"mediaRefId", "m1"},   {"seriesId", 7},
        {"seasonId", "se"},            {"episodeNumber", 3.0}, {"seriesName", nullptr},
        {"seasonNumber", 2.5},         {"totalSeasons", "4"},  {"embyItemId", "e9"}};
    const auto request = downloadRequestFor(
        item(QStringLiteral("Ep 3"), QStringLiteral("src"), QStringLiteral("/S/e3.mkv"), extras),
        SourceType::jellyfin);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sourceId, QStringLiteral("src"));
    EXPECT_EQ(request->sourceType, QStringLiteral("jellyfin"));
    EXPECT_EQ(request->sourcePath, QStringLiteral("/S/e3.mkv"));
    EXPECT_EQ(request->title, QStringLiteral("Ep 3"));
    EXPECT_EQ(request->imageUrl, QStringLiteral("http://127.0.0.1/p.jpg"));
    // The size does not fit in 32 bits, so it has to stay a 64-bit number all the way.
    EXPECT_EQ(request->fileSize, 1234567890123LL);
    EXPECT_EQ(request->mediaRefId, QStringLiteral("m1"));
    EXPECT_EQ(request->seriesId, std::nullopt) << "a number in a text field";
    EXPECT_EQ(request->seasonId, QStringLiteral("se"));
    EXPECT_EQ(request->episodeNumber, 3) << "a whole double";
    EXPECT_EQ(request->seriesName, std::nullopt) << "null";
    EXPECT_EQ(request->seasonNumber, std::nullopt) << "a fraction";
    EXPECT_EQ(request->totalSeasons, std::nullopt) << "a text in an integer field";
    EXPECT_EQ(request->embyItemId, QStringLiteral("e9"));

    // 1e300 is a whole number too, so the range has to be checked before converting, which would
    // otherwise be undefined. A JSON boolean is not a number, though the library would convert it
    // to an int on request.
    extras.metadata = nlohmann::ordered_json{{"fileSize", 1e300}, {"episodeNumber", true}};
    const auto odd = downloadRequestFor(
        item(QStringLiteral("x"), QStringLiteral("src"), QStringLiteral("/x"), extras), SourceType::smb);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->fileSize, std::nullopt) << "beyond the integer range";
    EXPECT_EQ(odd->episodeNumber, std::nullopt) << "a flag";

    // Metadata that is not an object has no keys to look up; the request is still made, with the
    // field empty.
    extras.metadata = nlohmann::ordered_json::array({1, 2});
    EXPECT_EQ(downloadRequestFor(item(QStringLiteral("x"), QStringLiteral("src"), QStringLiteral("/x"), extras),
                                 SourceType::webdav)
                  ->fileSize,
              std::nullopt);
    // Source id and path are both required: lacking either, there is no request.
    EXPECT_EQ(downloadRequestFor(item(QStringLiteral("x"), std::nullopt, QStringLiteral("/x")),
                                 SourceType::local),
              std::nullopt);
    EXPECT_EQ(downloadRequestFor(item(QStringLiteral("x"), QStringLiteral("src"), std::nullopt),
                                 SourceType::local),
              std::nullopt);
}
