/*
 * Checks the state behind a track sheet without a window or an engine: which tracks are marked,
 * which row the focus starts on, and whose delay counts. The tests feed it a selection, a track
 * list and engine answers in the order a sheet might get them.
 */
#include <gtest/gtest.h>

#include "presentation/pages/player/widgets/track_sheet_model.h"

using namespace kestro;

namespace {

velune::TrackInfo track(QString id, bool isDefault = false) {
    velune::TrackInfo info;
    info.id = std::move(id);
    info.isDefault = isDefault;
    return info;
}

// One flag per track in the state's own order, so a test compares the whole highlight at once.
std::vector<bool> marks(const TrackSheetState& state) {
    std::vector<bool> marked;
    for (const velune::TrackInfo& t : state.tracks())
        marked.push_back(state.isSelected(t));
    return marked;
}

} // namespace

TEST(TrackSheetStateTest, TheEnginesAnswerMovesTheHighlightButNotTheFocus) {
    TrackSheetState state;
    state.setSelection(QStringLiteral("auto"));
    state.setTracks({track(QStringLiteral("1"), true), track(QStringLiteral("2"))});
    EXPECT_EQ(state.initialFocusIndex(), 0) << "the default track before the engine answers";
    EXPECT_EQ(marks(state), (std::vector<bool>{true, false}));

    // The return value tells whether anything changed. The mark moves to track 2 while the focus
    // index keeps its first value.
    EXPECT_TRUE(state.setResolved(QStringLiteral("2")));
    EXPECT_EQ(marks(state), (std::vector<bool>{false, true}));
    EXPECT_EQ(state.initialFocusIndex(), 0);
    EXPECT_FALSE(state.setResolved(QStringLiteral("2"))) << "the same answer changes nothing";

    state.setTracks({track(QStringLiteral("1"), true), track(QStringLiteral("2")),
                     track(QStringLiteral("3"))});
    EXPECT_EQ(state.initialFocusIndex(), 0) << "only the first rows place the focus";

    EXPECT_TRUE(state.setResolved(QString())) << "an empty answer is no track";
    EXPECT_EQ(state.resolvedId(), std::nullopt);
    // With the answer cleared, the mark falls back to the default track.
    EXPECT_EQ(marks(state), (std::vector<bool>{true, false, false}));
}

TEST(TrackSheetStateTest, NoSelectedRowPlacesNoFocus) {
    TrackSheetState state;
    state.setSelection(QStringLiteral("auto"));
    state.setTracks({track(QStringLiteral("1")), track(QStringLiteral("2"))});
    // "auto" with neither an answer nor a default track matches no row, hence -1.
    EXPECT_EQ(state.initialFocusIndex(), -1);
    TrackSheetState picked;
    picked.setSelection(QStringLiteral("2"));
    picked.setTracks({track(QStringLiteral("1"), true), track(QStringLiteral("2"))});
    // An explicit pick goes before the default track.
    EXPECT_EQ(picked.initialFocusIndex(), 1);
}

TEST(TrackSheetStateTest, TheUsersDelayWinsOverALaterEngineAnswer) {
    TrackSheetState read;
    EXPECT_TRUE(read.loadDelay(QStringLiteral("0.040000")));
    EXPECT_DOUBLE_EQ(read.delay(), 0.04);
    // Qt reads "inf" and "nan" as numbers, so parsing alone would let them through.
    for (const char* bad : {"", "abc", "inf", "nan"}) {
        TrackSheetState state;
        EXPECT_FALSE(state.loadDelay(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(state.delay(), 0) << bad;
    }

    TrackSheetState changed;
    changed.applyDelay(-1.0);
    // The load is refused although its text is valid, because a delay has been applied.
    EXPECT_FALSE(changed.loadDelay(QStringLiteral("0.500000")));
    EXPECT_EQ(changed.delay(), -1.0);
}
