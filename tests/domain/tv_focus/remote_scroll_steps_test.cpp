/*
 * Runs three key-handling functions for scrollable text, bodies and notes through tables of key,
 * phase and position. They share one signature and return a step value, so no window or event loop
 * is needed, and run() can check them all. The tables differ mainly at the ends of the content,
 * where a key is swallowed, passed on or made to leave.
 */
#include <gtest/gtest.h>
#include <vector>

#include "domain/tv_focus/remote_scroll_steps.h"

namespace kestro {
namespace {

// An empty position means that the scroll position is unknown. The expected step lists handled,
// target and leave in that order, so {} is a key passed on untouched, and {true, {}, false} is one
// swallowed without scrolling.
struct StepCase {
    const char* name;
    int key;
    KeyPhase phase;
    std::optional<ScrollPosition> position;
    ScrollStep expected;
};

// A 400-high viewport over 1000 of content: offsets 0..600.
constexpr ScrollPosition at(double offset) { return {offset, 0, 600, 400}; }

void run(ScrollStep (*step)(int, KeyPhase, std::optional<ScrollPosition>),
         const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollStep got = step(c.key, c.phase, c.position);
        EXPECT_EQ(got.handled, c.expected.handled);
        // Targets are compared exactly, without a tolerance, and an absent target differs from a
        // target of 0.
        EXPECT_EQ(got.target, c.expected.target);
        EXPECT_EQ(got.leave, c.expected.leave);
    }
}

// Down is taken even at the end or without a position, while Up at the top is passed on. Steps are
// clamped to 0..600: 550 + 100 gives 600, and 250 - 500 gives 0.
TEST(RemoteScrollStepsTest, TextScrollsByLinesAndPagesAndNeverGivesTheFocusAwayDownwards) {
    const auto down = KeyPhase::down;
    run(scrollableTextStep, {
        {"up at the top passes on", Qt::Key_Up, down, at(0), {}},
        {"page up at the top passes on", Qt::Key_PageUp, down, at(0), {}},
        {"up without a position passes on", Qt::Key_Up, down, std::nullopt, {}},
        {"down at the top scrolls 100", Qt::Key_Down, down, at(0), {true, 100, false}},
        {"page down scrolls 500", Qt::Key_PageDown, down, at(50), {true, 550, false}},
        {"down near the end clamps", Qt::Key_Down, down, at(550), {true, 600, false}},
        {"down at the end is still taken", Qt::Key_Down, down, at(600), {true, 600, false}},
        {"down without a position is taken", Qt::Key_Down, down, std::nullopt, {true, {}, false}},
        {"up mid-way scrolls back", Qt::Key_Up, down, at(250), {true, 150, false}},
        {"page up clamps to the top", Qt::Key_PageUp, down, at(250), {true, 0, false}},
        {"a held down repeats the step", Qt::Key_Down, KeyPhase::repeat, at(100), {true, 200, false}},
        {"a release passes", Qt::Key_Down, KeyPhase::up, at(100), {}},
        {"other keys pass", Qt::Key_Left, down, at(100), {}},
    });
}

// A step is 0.6 * 400 = 240, so 100 goes to 340 and 500 is clamped to 600. At the end a fresh Down
// leaves but a held one is swallowed, so holding the key to scroll does not carry the focus away
// by surprise. Up at the top differs: a fresh press is passed on, not marked as leaving.
TEST(RemoteScrollStepsTest, BodyScrolls60PercentAndHandsTheFocusOnAtItsEnds) {
    const auto down = KeyPhase::down;
    const auto repeat = KeyPhase::repeat;
    run(scrollableBodyStep, {
        {"down mid-content scrolls 60 % of the viewport", Qt::Key_Down, down, at(100), {true, 340, false}},
        {"down clamps to the end", Qt::Key_Down, down, at(500), {true, 600, false}},
        {"down at the end leaves", Qt::Key_Down, down, at(599.6), {true, {}, true}},
        {"a held down at the end is swallowed", Qt::Key_Down, repeat, at(600), {true, {}, false}},
        {"up mid-content scrolls back", Qt::Key_Up, down, at(300), {true, 60, false}},
        {"up clamps to the top", Qt::Key_Up, repeat, at(100), {true, 0, false}},
        {"up at the top passes on", Qt::Key_Up, down, at(0.4), {}},
        {"a held up at the top is swallowed", Qt::Key_Up, repeat, at(0), {true, {}, false}},
        {"left always leaves", Qt::Key_Left, down, at(300), {true, {}, true}},
        {"right always leaves", Qt::Key_Right, down, at(0), {true, {}, true}},
        {"content that fits leaves downwards", Qt::Key_Down, down, ScrollPosition{0, 0, 0, 400}, {true, {}, true}},
        {"without a position nothing is taken", Qt::Key_Down, down, std::nullopt, {}},
        {"other keys pass", Qt::Key_PageDown, down, at(0), {}},
    });
    // The end is reached with at most one pixel left: 600 - 599 is 1 and counts, 600 - 598.9 is
    // 1.1 and does not.
    EXPECT_TRUE(scrolledToEnd(at(599)));
    EXPECT_FALSE(scrolledToEnd(at(598.9)));
    EXPECT_TRUE(scrolledToEnd(ScrollPosition{0, 0, 0, 400})) << "content that fits is at its end";
}

// The step is the same 240 as for the body, but at either end the key is passed on unhandled, and
// no row expects leave.
TEST(RemoteScrollStepsTest, NotesScrollAndPassOnAtTheirEnds) {
    const auto down = KeyPhase::down;
    run(scrollableNotesStep, {
        {"down scrolls 60 %", Qt::Key_Down, down, at(0), {true, 240, false}},
        {"down clamps", Qt::Key_Down, KeyPhase::repeat, at(500), {true, 600, false}},
        {"down at the end passes to the buttons", Qt::Key_Down, down, at(600), {}},
        {"a fraction of a pixel short of the end is the end", Qt::Key_Down, down, at(599.7), {}},
        {"up at the top passes", Qt::Key_Up, down, at(0), {}},
        {"up scrolls back", Qt::Key_Up, down, at(300), {true, 60, false}},
        {"other keys pass", Qt::Key_Right, down, at(300), {}},
    });
}

} // namespace
} // namespace kestro
