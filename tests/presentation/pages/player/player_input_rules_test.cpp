/*
 * Checks the player's input rules as plain functions, with no window or playback engine. The
 * largest test feeds a table of contexts, focus markers and keys through routePlayerKey and
 * compares the whole outcome; others cover the full-screen shortcut, the key table, speed steps,
 * clock text and seek targets. The key table tests also pass in an extended copy of the table, to
 * show that start-up handling, help rows and routing all follow the same entries. The tests share
 * no mutable state, so they can run in any order.
 */
#include <QString>
#include <gtest/gtest.h>

#include "presentation/pages/player/player_input_rules.h"

using namespace kestro;
using namespace std::chrono_literals;
using Action = PlayerKeyAction;
using FollowUp = PlayerKeyFollowUp;
using Layer = PlayerFocusLayer;

namespace {

// One row: a context, the focus before and a key go in, and the other four fields are the expected
// outcome. `name` is only printed when a check fails.
struct KeyCase {
    const char* name;
    PlayerKeyContext context;
    PlayerFocusMarker before;
    int key;
    bool handled;
    Action action;
    PlayerFocusMarker after;
    FollowUp followUp;
};

// The value-initialised context is the baseline of the table. Its rows count on this meaning
// started, controls hidden, no skip buttons, no next item and an unknown duration.
PlayerKeyContext playing() {
    return {};
}

// Applies one edit to a default context, so that a row spells out only what differs from the
// baseline. A row that needs two changes makes both in one lambda.
PlayerKeyContext with(std::function<void(PlayerKeyContext&)> edit) {
    PlayerKeyContext context;
    edit(context);
    return context;
}

// Without an index, the marker keeps its default for that layer; at(Layer::top) therefore expects
// a move to the top bar that leaves topBarIndex untouched.
PlayerFocusMarker at(Layer layer, int index = -1) {
    PlayerFocusMarker marker;
    marker.layer = layer;
    if (index < 0)
        return marker;
    // Each layer remembers its position in a field of its own, and only the one for the given
    // layer is set. Markers are compared whole, so a row also checks that the other positions keep
    // their values.
    switch (layer) {
    case Layer::top:
        marker.topBarIndex = index;
        break;
    case Layer::center:
        marker.centerIndex = index;
        break;
    case Layer::bottom:
        marker.bottomButtonId = index;
        break;
    case Layer::skip:
        marker.skipIndex = index;
        break;
    }
    return marker;
}

auto visible = [](PlayerKeyContext& c) { c.controlsVisible = true; };
auto oneSkip = [](PlayerKeyContext& c) { c.skipButtons = 1; };
auto twoSkips = [](PlayerKeyContext& c) { c.skipButtons = 2; };

} // namespace

TEST(PlayerKeyRoutingTest, EachStateAndKeyGivesItsActionAndMarker) {
    // The default marker serves both as the starting focus and as the expected result for keys
    // that must not move it.
    const PlayerFocusMarker home;
    // `handled` and `action` are independent. K on the start-up card expects an action with
    // handled false, while N without a next item expects handled true with no action, so the key
    // is swallowed.
    const std::vector<KeyCase> cases = {
        // The page's gates, in their order.
        {"escape on the start-up card goes back", with([](auto& c) { c.started = false; }), home,
         Qt::Key_Escape, true, Action::backNavigation, home, FollowUp::none},
        {"start-up card answers before open", with([](auto& c) { c.started = false; }), home,
         Qt::Key_K, false, Action::startupKey, home, FollowUp::none},
        {"certificate card takes nothing", with([](auto& c) { c.certificateCardShown = true; }),
         home, Qt::Key_K, false, Action::none, home, FollowUp::none},
        {"failed recovery takes nothing", with([](auto& c) { c.failedOrErrorShown = true; }), home,
         Qt::Key_Space, false, Action::none, home, FollowUp::none},
        {"select while waiting retries", with([](auto& c) { c.waitingWithoutProbe = true; }), home,
         Qt::Key_Return, true, Action::retryNow, home, FollowUp::none},
        {"other keys while waiting go on", with([](auto& c) { c.waitingWithoutProbe = true; }),
         home, Qt::Key_K, true, Action::playOrPause, home, FollowUp::showControlsBriefly},
        {"exit confirmation silences shortcuts",
         with([](auto& c) { c.exitConfirmVisible = true; }), home, Qt::Key_L, false, Action::none,
         home, FollowUp::none},
        {"exit confirmation silences arrows", with([](auto& c) { c.exitConfirmVisible = true; }),
         home, Qt::Key_Right, false, Action::none, home, FollowUp::none},
        // Shortcuts.
        {"K toggles play", playing(), home, Qt::Key_K, true, Action::playOrPause, home,
         FollowUp::showControlsBriefly},
        {"L seeks forward with the seek bar", playing(), home, Qt::Key_L, true,
         Action::seekForward, home, FollowUp::showSeekBarBriefly},
        {"J seeks back with the seek bar", with(visible), home, Qt::Key_J, true,
         Action::seekBackward, home, FollowUp::showSeekBarBriefly},
        {"M mutes", playing(), home, Qt::Key_M, true, Action::toggleMute, home,
         FollowUp::showControlsBriefly},
        {"[ slows down", playing(), home, Qt::Key_BracketLeft, true, Action::speedDown, home,
         FollowUp::showControlsBriefly},
        {"] speeds up", playing(), home, Qt::Key_BracketRight, true, Action::speedUp, home,
         FollowUp::showControlsBriefly},
        {"C opens subtitles", playing(), home, Qt::Key_C, true, Action::subtitleSelection, home,
         FollowUp::none},
        {"N without a next item is swallowed", playing(), home, Qt::Key_N, true, Action::none,
         home, FollowUp::none},
        {"N plays the next item", with([](auto& c) { c.hasNext = true; }), home, Qt::Key_N, true,
         Action::playNext, home, FollowUp::none},
        {"a digit before the duration is swallowed", playing(), home, Qt::Key_5, true,
         Action::none, home, FollowUp::none},
        {"? opens the help", playing(), home, Qt::Key_Question, true, Action::shortcutsHelp, home,
         FollowUp::none},
        {"/ opens the help", playing(), home, Qt::Key_Slash, true, Action::shortcutsHelp, home,
         FollowUp::none},
        // Controls hidden.
        {"hidden: right seeks without skip buttons", playing(), home, Qt::Key_Right, true,
         Action::seekForward, home, FollowUp::showSeekBarBriefly},
        {"hidden: right moves to a skip button", with(oneSkip), home, Qt::Key_Right, true,
         Action::none, at(Layer::skip, 0), FollowUp::none},
        {"hidden: select presses the skip button", with(oneSkip), at(Layer::skip, 0),
         Qt::Key_Return, true, Action::activateSkip, at(Layer::skip, 0), FollowUp::none},
        {"hidden: select off the skip layer plays or pauses", with(oneSkip), home, Qt::Key_Enter,
         true, Action::playOrPause, home, FollowUp::showControlsBriefly},
        {"hidden: right between two skip buttons", with(twoSkips), at(Layer::skip, 0),
         Qt::Key_Right, true, Action::none, at(Layer::skip, 1), FollowUp::none},
        {"hidden: up between two skip buttons wraps", with(twoSkips), at(Layer::skip, 0),
         Qt::Key_Up, true, Action::none, at(Layer::skip, 1), FollowUp::none},
        {"hidden: left leaves the skip layer", with(oneSkip), at(Layer::skip, 0), Qt::Key_Left,
         true, Action::none, at(Layer::center, 2), FollowUp::none},
        {"hidden: down shows the controls on play/pause", playing(), at(Layer::center, 4),
         Qt::Key_Down, true, Action::none, at(Layer::center, 2), FollowUp::showControlsBriefly},
        {"hidden: a top layer stays where it was", playing(), at(Layer::top, 1), Qt::Key_Up, true,
         Action::none, at(Layer::top, 1),
         FollowUp::showControlsBriefly},
        {"hidden: other keys pass on", playing(), home, Qt::Key_A, false, Action::none, home,
         FollowUp::none},
        // Controls visible.
        {"up from the top bar hides the controls", with(visible), at(Layer::top, 0), Qt::Key_Up,
         true, Action::hideControls, at(Layer::top, 0), FollowUp::restartHideTimer},
        {"up from the centre reaches the top bar", with(visible), home, Qt::Key_Up, true,
         Action::none, at(Layer::top), FollowUp::restartHideTimer},
        {"down from the bottom bar stays", with(visible), at(Layer::bottom, 3), Qt::Key_Down, true,
         Action::none, at(Layer::bottom, 3), FollowUp::restartHideTimer},
        {"down from the skip layer reaches the bottom bar", with([](auto& c) {
             // The target is at(Layer::bottom) without an id: moving down changes the layer and
             // keeps the bottom bar's remembered button.
             c.controlsVisible = true;
             c.skipButtons = 1;
         }),
         at(Layer::skip, 0), Qt::Key_Down, true, Action::none, at(Layer::bottom),
         FollowUp::restartHideTimer},
        {"bottom bar wraps from its last id to its first", with(visible), at(Layer::bottom, 5),
         Qt::Key_Right, true, Action::none, at(Layer::bottom, 1), FollowUp::restartHideTimer},
        {"bottom bar wraps from its first id to its last", with(visible), at(Layer::bottom, 1),
         Qt::Key_Left, true, Action::none, at(Layer::bottom, 5), FollowUp::restartHideTimer},
        {"bottom bar skips an absent id", with(visible), at(Layer::bottom, 1), Qt::Key_Right, true,
         Action::none, at(Layer::bottom, 3), FollowUp::restartHideTimer},
        {"an absent bottom id falls back to the first", with(visible), at(Layer::bottom, 0),
         Qt::Key_Right, true, Action::none, at(Layer::bottom, 1), FollowUp::restartHideTimer},
        {"rightmost bottom button leads to the skip buttons", with([](auto& c) {
             // Without skip buttons, right from id 5 wraps to id 1, as in the row further up. With
             // them, the same key leaves the bar for the first skip button. The expected marker is
             // patched by hand because bottomButtonId must stay 5, and at() fills in only the skip
             // index.
             c.controlsVisible = true;
             c.skipButtons = 2;
         }),
         at(Layer::bottom, 5), Qt::Key_Right, true, Action::none,
         [] { auto m = at(Layer::skip, 0); m.bottomButtonId = 5; return m; }(),
         FollowUp::restartHideTimer},
        {"a single-item queue keeps the centre within 1..3", with(visible), at(Layer::center, 3),
         Qt::Key_Right, true, Action::none, at(Layer::center, 3), FollowUp::restartHideTimer},
        {"a single-item queue stops the centre at 1", with(visible), at(Layer::center, 1),
         Qt::Key_Left, true, Action::none, at(Layer::center, 1), FollowUp::restartHideTimer},
        {"a queue neighbour opens the centre to 4", with([](auto& c) {
             // A previous item alone is enough to widen the centre row at its far end as well:
             // right from 3 now reaches 4, where the single-item row above stays on 3.
             c.controlsVisible = true;
             c.hasPrevious = true;
         }),
         at(Layer::center, 3), Qt::Key_Right, true, Action::none, at(Layer::center, 4),
         FollowUp::restartHideTimer},
        {"right from the centre goes to a skip button", with([](auto& c) {
             // A skip button takes precedence over the next centre button when right is pressed
             // from the default centre position.
             c.controlsVisible = true;
             c.skipButtons = 1;
         }),
         home, Qt::Key_Right, true, Action::none, at(Layer::skip, 0), FollowUp::restartHideTimer},
        {"the top bar stays on back without a menu or queue", with(visible), at(Layer::top, 0),
         Qt::Key_Right, true, Action::none, at(Layer::top, 0), FollowUp::restartHideTimer},
        {"the top bar reaches the queue chip", with([](auto& c) {
             // Only topBarMax differs from the row before, where right stays on 0. Raising it to 2
             // lets the focus move on to 1.
             c.controlsVisible = true;
             c.topBarMax = 2;
         }),
         at(Layer::top, 0), Qt::Key_Right, true, Action::none, at(Layer::top, 1),
         FollowUp::restartHideTimer},
        {"select on the queue chip opens the queue", with([](auto& c) {
             // Index 1 stands for the queue chip under this topBarMax, so select there must open
             // the queue and leave the focus where it is.
             c.controlsVisible = true;
             c.topBarMax = 2;
         }),
         at(Layer::top, 1), Qt::Key_Return, true, Action::showPlayQueue, at(Layer::top, 1),
         FollowUp::restartHideTimer},
        {"select on back closes the player", with(visible), at(Layer::top, 0), Qt::Key_Return,
         true, Action::closePlayer, at(Layer::top, 0), FollowUp::restartHideTimer},
        {"select on previous without one does nothing", with(visible), at(Layer::center, 0),
         Qt::Key_Return, true, Action::none, at(Layer::center, 0), FollowUp::restartHideTimer},
        {"select on the time display flips it", with(visible), at(Layer::bottom, 5),
         Qt::Key_Return, true, Action::toggleTimeDisplay, at(Layer::bottom, 5),
         FollowUp::restartHideTimer},
        {"select on an absent like button does nothing", with(visible), at(Layer::bottom, 0),
         Qt::Key_Return, true, Action::none, at(Layer::bottom, 0), FollowUp::restartHideTimer},
        {"space plays or pauses with the controls up", with(visible), at(Layer::bottom, 4),
         Qt::Key_Space, true, Action::playOrPause, at(Layer::bottom, 4),
         FollowUp::restartHideTimer},
        {"visible: other keys pass on", with(visible), home, Qt::Key_A, false, Action::none, home,
         FollowUp::none},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // failing row and field.
    for (const KeyCase& c : cases) {
        const PlayerKeyOutcome outcome = routePlayerKey(c.context, c.before, c.key);
        EXPECT_EQ(outcome.handled, c.handled) << c.name;
        EXPECT_EQ(outcome.action, c.action) << c.name;
        EXPECT_EQ(outcome.marker, c.after) << c.name;
        EXPECT_EQ(outcome.followUp, c.followUp) << c.name;
    }
}

// The digit needs a test of its own because KeyCase has no field for it. It is also the
// counterpart to the table's row for 5, which is swallowed while the duration is unknown.
TEST(PlayerKeyRoutingTest, ADigitSeeksToItsTenthOnceTheDurationIsKnown) {
    PlayerKeyContext context;
    context.durationKnown = true;
    const PlayerKeyOutcome outcome = routePlayerKey(context, {}, Qt::Key_5);
    EXPECT_EQ(outcome.action, Action::seekToTenth);
    EXPECT_EQ(outcome.digit, 5);
    EXPECT_EQ(outcome.followUp, FollowUp::showControlsBriefly);
}

// This set is wider than the one isSwallowedAtStartup accepts: Return, ? and 0 count as playback
// keys here, yet the start-up test below expects them not to be swallowed. The two functions can't
// stand in for each other.
TEST(PlayerKeyRoutingTest, PlaybackKeysAreWhatTheStartupCardSwallows) {
    for (int key : {Qt::Key_Return, Qt::Key_Left, Qt::Key_MediaPlay, Qt::Key_Space, Qt::Key_Question,
                    Qt::Key_0, Qt::Key_BracketRight})
        EXPECT_TRUE(isPlayerPlaybackKey(key)) << key;
    for (int key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_F1})
        EXPECT_FALSE(isPlayerPlaybackKey(key)) << key;
}

TEST(PlayerKeyRoutingTest, TheFullScreenShortcutIsTheDesktopsOwnElseF11) {
    // An empty list means that the desktop binds nothing, the one situation in which F11 is
    // expected to work without being listed.
    const QList<QKeySequence> none;
    // KDE's: Ctrl+Shift+F and F11.
    const QList<QKeySequence> kde{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                                  QKeySequence(Qt::Key_F11)};
    // This list has no F11, so it shows that a desktop binding replaces the fallback and doesn't
    // add to it. On macOS, Qt uses CTRL for the Command key and META for Control.
    const QList<QKeySequence> mac{QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F)};
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Held by reference, so the lists must outlive the rows; they are locals declared above
        // the array.
        const QList<QKeySequence>& bindings;
        bool shortcut;
    };
    // Modifiers must match the binding exactly, as the Ctrl+F and Ctrl+F11 rows show. The keypad
    // flag is the exception: it marks where a key sits and must not stop F11 from matching.
    const Case cases[] = {
        {"F11 where the desktop binds none", Qt::Key_F11, Qt::NoModifier, none, true},
        {"F11 from a keypad-flagged event", Qt::Key_F11, Qt::KeypadModifier, none, true},
        {"Ctrl+F11 is another shortcut", Qt::Key_F11, Qt::ControlModifier, none, false},
        {"F alone is no shortcut", Qt::Key_F, Qt::NoModifier, none, false},
        {"the desktop's binding", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, kde, true},
        {"its other binding", Qt::Key_F11, Qt::NoModifier, kde, true},
        {"F11 where the desktop binds another key", Qt::Key_F11, Qt::NoModifier, mac, false},
        {"Ctrl+F lacks the binding's Shift", Qt::Key_F, Qt::ControlModifier, kde, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFullScreenShortcut(c.key, int(c.modifiers), c.bindings), c.shortcut) << c.name;
}

TEST(PlayerKeyTableTest, TheStartupCardSwallowsThePlaybackKeysOfTheTable) {
    // These keys play, seek, mute or change the speed, including the arrow and media keys that
    // have no row in the shortcut dialog.
    const std::vector<int> swallowed = {Qt::Key_Space,       Qt::Key_K,
                                        Qt::Key_J,           Qt::Key_L,
                                        Qt::Key_M,           Qt::Key_Left,
                                        Qt::Key_Right,       Qt::Key_MediaPlay,
                                        Qt::Key_MediaPause,  Qt::Key_MediaTogglePlayPause,
                                        Qt::Key_BracketLeft, Qt::Key_BracketRight};
    for (int key : swallowed)
        EXPECT_TRUE(isSwallowedAtStartup(key)) << key;
    // Having a shortcut isn't enough to be swallowed: C, N, the digits and the help keys all act
    // during playback but are expected to get past the start-up card.
    for (int key : {Qt::Key_C, Qt::Key_N, Qt::Key_0, Qt::Key_9, Qt::Key_Question, Qt::Key_Slash,
                    Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape, Qt::Key_A})
        EXPECT_FALSE(isSwallowedAtStartup(key)) << key;
}

TEST(PlayerKeyTableTest, TheDialogRowsJoinTheKeysOfOneText) {
    // Keys that share a text share a row, as Space and K do, and the digits appear as a single
    // range. Slash also opens the help, but the row shows only the question mark.
    const std::vector<PlayerShortcutRow> expected = {
        {"Space / K", "player.playPause"},
        {"J", "player.rewind10"},
        {"L", "player.forward10"},
        {"M", "player.muteUnmute"},
        {"[", "player.decreaseSpeed"},
        {"]", "player.increaseSpeed"},
        {"C", "player.subtitleSelection"},
        {"N", "player.nextEpisode"},
        {QStringLiteral("0\u20139"), "player.seekPercent"},
        {"?", "player.showHelp"},
    };
    EXPECT_EQ(playerShortcutRows(), expected);
}

TEST(PlayerKeyTableTest, AKeyAddedToTheTableReachesTheStartupCardTheDialogAndTheRouting) {
    // Works on a copy of the built-in table, so calls below that leave out `keys` still see the
    // original and act as the control.
    std::vector<PlayerKeyEntry> keys(std::begin(kPlayerKeys), std::end(kPlayerKeys));
    // P brings a help text that no other entry has, so it must produce a new row at the end.
    keys.push_back({.key = Qt::Key_P,
                    .action = PlayerKeyAction::playPrevious,
                    .label = "P",
                    .helpTextId = "player.previousEpisode",
                    .swallowedAtStartup = true});
    // The comma reuses J's help text and leaves swallowedAtStartup at its default, so it should
    // widen an existing row and add none.
    keys.push_back({.key = Qt::Key_Comma,
                    .action = PlayerKeyAction::seekBackward,
                    .label = ",",
                    .helpTextId = "player.rewind10"});
    EXPECT_TRUE(isSwallowedAtStartup(Qt::Key_P, keys));
    // The same key against the built-in table shows that the result above came from the added
    // entry.
    EXPECT_FALSE(isSwallowedAtStartup(Qt::Key_P));
    const std::vector<PlayerShortcutRow> rows = playerShortcutRows(keys);
    // Two keys were added but only one row: P gets its own, and the comma joins J's. ASSERT stops
    // the test here because the lines below index into the rows.
    ASSERT_EQ(rows.size(), std::size(playerShortcutRows()) + 1);
    EXPECT_EQ(rows.back(), (PlayerShortcutRow{"P", "player.previousEpisode"}));
    EXPECT_EQ(rows.at(1), (PlayerShortcutRow{"J / ,", "player.rewind10"}))
        << "a second key joins its row";
    EXPECT_EQ(routePlayerKey(playing(), {}, Qt::Key_P, keys).action, Action::playPrevious);
    // P is unknown to the built-in table, so routing must pass it on unhandled, as it does for A
    // in the large table.
    EXPECT_FALSE(routePlayerKey(playing(), {}, Qt::Key_P).handled);
}

TEST(PlayerSpeedStepsTest, StepsWalkTheListAndClampOutsideIt) {
    struct Case {
        double current, down, up;
    };
    // A speed between two steps goes to its neighbours: 1.1 gives 1.0 and 1.25. One outside the
    // list is first brought to the nearest end and then stepped, so 0.25 counts as 0.5 and goes up
    // to 0.75, and 3.0 counts as 2.0 and goes down to 1.75.
    for (const Case& c : {Case{1.0, 0.75, 1.25}, Case{1.1, 1.0, 1.25}, Case{2.0, 1.75, 2.0},
                          Case{0.5, 0.5, 0.75}, Case{0.25, 0.5, 0.75}, Case{3.0, 1.75, 2.0}}) {
        EXPECT_DOUBLE_EQ(speedStepDown(c.current), c.down) << c.current;
        EXPECT_DOUBLE_EQ(speedStepUp(c.current), c.up) << c.current;
    }
}

TEST(PlayerSpeedStepsTest, RowsLabelAndMatchTheCurrentSpeed) {
    QStringList labels;
    for (double speed : kPlayerSpeeds)
        labels << speedRowLabel(speed, QStringLiteral("Normal"));
    // The rows write the normal speed as "1x" with its name but the fastest as "2.0x", whereas the
    // chip below writes "1.0x". The formats differ on purpose in these checks, so one formatter
    // can't replace both.
    EXPECT_EQ(labels.join(u' '), "0.5x 0.75x 1x (Normal) 1.25x 1.5x 1.75x 2.0x");
    EXPECT_EQ(speedChipLabel(1.0), "1.0x");
    EXPECT_EQ(speedChipLabel(1.5), "1.5x");
    // A row matches within a small tolerance: 1.004 still counts as 1.0, at index 2 counting from
    // zero, while 1.1 is too far from each row and matches none.
    EXPECT_EQ(matchingSpeedRow(1.1), std::nullopt);
    EXPECT_EQ(matchingSpeedRow(1.004), 2);
    // The boost label drops trailing zeros, so 2.0 becomes "2" here, unlike in the speed rows. The
    // caller supplies the suffix with its sign.
    EXPECT_EQ(speedBoostLabel(2.0, QStringLiteral("× speed")), "2× speed");
    EXPECT_EQ(speedBoostLabel(1.75, QStringLiteral("× speed")), "1.75× speed");
}

TEST(PlayerClockTest, MinutesBelowAnHourAndPaddedHoursAbove) {
    EXPECT_EQ(formatPlayerDuration(5min + 7s), "05:07");
    // Parts of a second are cut off and not rounded; rounding up would turn this into "01:00:00".
    EXPECT_EQ(formatPlayerDuration(59min + 59s + 999ms), "59:59");
    EXPECT_EQ(formatPlayerDuration(1h), "01:00:00");
    EXPECT_EQ(formatPlayerDuration(1h + 5min + 7s), "01:05:07");
    // Two digits are the minimum width for hours, not a limit.
    EXPECT_EQ(formatPlayerDuration(100h), "100:00:00");
    // Turns wrap into 0 to 3: five quarter turns equal one, and one turn back equals three
    // forward. The % operator alone would leave -1 negative.
    EXPECT_EQ(normalisedQuarterTurns(5), 1);
    EXPECT_EQ(normalisedQuarterTurns(-1), 3);
}

TEST(UserSeekTest, RelativeSeeksStartFromTheResumeFloorUntilItSettles) {
    // From the floor the seek is absolute, since the engine may not be there yet.
    EXPECT_EQ(planUserSeekForward(5s, 30s, 60s, 10s), (UserSeekPlan{40s, true}));
    // Backward from a floor of 30s gives 20s: the floor replaces the current 5s as the starting
    // point but doesn't limit the result.
    EXPECT_EQ(planUserSeekBackward(5s, 30s, 10s), (UserSeekPlan{20s, true}));
    // With no floor the seek starts at the current position: 55s plus 10s would be 65s and is held
    // at the 60s duration.
    EXPECT_EQ(planUserSeekForward(55s, std::nullopt, 60s, 10s), (UserSeekPlan{60s, false}));
    // A duration of zero means that it isn't known yet, so there is no upper limit and 65s stands.
    // Clamping to it would send each forward seek to the start.
    EXPECT_EQ(planUserSeekForward(55s, std::nullopt, 0s, 10s), (UserSeekPlan{65s, false}));
    EXPECT_EQ(planUserSeekBackward(4s, std::nullopt, 10s), (UserSeekPlan{0s, false}));
    // An absolute target follows the same limits: never below zero, and capped at the duration
    // only when that is above zero.
    EXPECT_EQ(userSeekToTarget(-1s, 60s), 0s);
    EXPECT_EQ(userSeekToTarget(90s, 60s), 60s);
    EXPECT_EQ(userSeekToTarget(90s, 0s), 90s);
}

TEST(UserSeekTest, TheSeekBarLimitsATouchToTheBar) {
    // The arguments are the touch position, the bar's width and the duration. A touch left of the
    // bar counts as its start, and one beyond its width as its end.
    EXPECT_EQ(seekBarTarget(-40, 400, 60s), 0ms);
    // 300 of 400 is three quarters of the bar, and three quarters of 60s is 45s.
    EXPECT_EQ(seekBarTarget(300, 400, 60s), 45s);
    EXPECT_EQ(seekBarTarget(900, 400, 60s), 60s);
    // A third of 1000ms doesn't divide evenly; the result is in whole milliseconds.
    EXPECT_EQ(seekBarTarget(1, 3, 1000ms), 333ms);
    // With no duration, each place on the bar maps to zero.
    EXPECT_EQ(seekBarTarget(200, 400, 0ms), 0ms);
}
