/*
 * Checks the strings that playback-open outcomes and failure kinds turn into, where a kind wrapped
 * in a result is spelled differently from the same kind on its own.
 */
#include <gtest/gtest.h>

#include "domain/diagnostics/release_analytics.h"

using namespace kestro;

namespace {

TEST(PlaybackOpenResultTest, OutcomesAndFailureKindsShareTheEventsSnakeCaseWire) {
    EXPECT_EQ(toWire(PlaybackOpenOutcome::ok), "ok");
    EXPECT_EQ(toWire(PlaybackOpenOutcome::noPicture), "no_picture");
    EXPECT_EQ(toWire(PlaybackOpenOutcome::abandoned), "abandoned");
    // The explicit PlaybackOpenResult selects the snake-case spelling; a bare kind would give the
    // camel-case one.
    EXPECT_EQ(toWire(PlaybackOpenResult(OpenFailureKind::sourceMissing)), "source_missing");
    EXPECT_EQ(toWire(PlaybackOpenResult(OpenFailureKind::videoUndecodableSilent)),
              "video_undecodable_silent");
    EXPECT_EQ(toWire(OpenFailureKind::videoUndecodableSilent), "videoUndecodableSilent")
        << "the kind keeps its own camel-case wire";
    EXPECT_EQ(toString(OpenFailureKind::fileUnreadable), "OpenFailureKind.fileUnreadable");
}

} // namespace
