/*
 * Checks the step that turns a settlement into effects: log lines, lines to publish, lines for the
 * stream only, and the hint that no picture is showing. The applier remembers a no-picture report
 * between calls, either waiting for a verdict or agreeing with one, so the second test runs a
 * single applier through an ordered series of calls. The first test uses a new applier for each
 * row to keep the rows apart. The last test covers the pure functions that classify hardware
 * decoder readings and decide whether a withdrawn hint still holds.
 */
#include <gtest/gtest.h>

#include "domain/player/video_verdict_applier.h"

namespace kestro::test {
namespace {

const VideoUndecodable kHevc{QStringLiteral("hevc"), std::nullopt, false};

// Fixes file 1 as the current one, so a report for file 2 stands for a file that has been left.
bool currentIsOne(qint64 file) {
    return file == 1;
}

// The defaults are the oldest error mark and no covering notice; a row passes its own mark when it
// has to compete with an error on screen.
SettledVerdict settled(VideoVerdictFate fate, qint64 errorMark = 0, bool covered = false) {
    return {std::move(fate), {QStringLiteral("line")}, errorMark, covered};
}

TEST(VideoVerdictApplierTest, WhereEachSettledVerdictsLinesGo) {
    using Fate = VideoVerdictFate;
    const struct {
        const char* name;
        SettledVerdict verdict;
        // The mark of the newest error is 5 in all rows, but it matters just when an error is
        // showing: with none, a verdict marked 4 is published.
        bool errorShowing;
        const char* log;
        // Set for the two fates that state a missing decoder, undecodable and nothing plays; the
        // other rows log without a warning.
        bool warning;
        // With an error showing, a verdict marked 5 is that error's own and may replace it, while
        // one marked 4 is older and gives way. If nothing plays, the line is published even with
        // mark 0.
        bool published;
        // Lines that are held back from the screen but not withdrawn go here. No row sets this
        // together with published, and recovered, superseded and nothing plays set neither.
        bool streamOnly;
    } cases[] = {
        {"nothing plays", settled(Fate::nothingPlaysWith(kHevc, QStringLiteral("r"))), false,
         "nothing plays: VideoUndecodable(hevc) (r): \"line\"", true, false, false},
        {"undecodable", settled(Fate::undecodable(kHevc, QStringLiteral("r"))), false,
         "no decoder for the video: undecodable: VideoUndecodable(hevc) (r): \"line\"", true,
         false, true},
        {"covered", settled(Fate::publish(QStringLiteral("r"), true, false), 0, true), false,
         "publish (r) — covered by the notice: not published: \"line\"", false, false, true},
        {"publish, nothing plays", settled(Fate::publish(QStringLiteral("r"), true, true), 0),
         true, "publish (r): \"line\"", false, true, false},
        {"recovered", settled(Fate::recovered(QStringLiteral("r"))), false,
         "recovered (r): not reported: \"line\"", false, false, false},
        {"superseded", settled(Fate::superseded()), false,
         "dropped \"line\": its file is gone", false, false, false},
        {"publish, its own error showing", settled(Fate::publish(QStringLiteral("r"), false, false), 5),
         true, "publish (r): \"line\"", false, true, false},
        {"publish, a newer error showing",
         settled(Fate::publish(QStringLiteral("r"), false, false), 4), true,
         "publish (r): a newer error is showing, not overwriting it: \"line\"", false, false, true},
        {"publish, nothing showing", settled(Fate::publish(QStringLiteral("r"), false, false), 4),
         false, "publish (r): \"line\"", false, true, false},
    };
    for (const auto& c : cases) {
        VideoVerdictApplier applier;
        // The settlement carries no new undecodable codec, nothing is standing and no hold is
        // open, so the outcome depends on the row alone.
        const VideoVerdictEffects effects = applier.settle(
            {1, {c.verdict}, std::nullopt}, c.errorShowing, 5, currentIsOne, std::nullopt, false);
        ASSERT_EQ(effects.logLines.size(), 1u) << c.name;
        EXPECT_EQ(effects.logLines[0].second, QString::fromUtf8(c.log)) << c.name;
        EXPECT_EQ(effects.logLines[0].first, c.warning) << c.name;
        EXPECT_EQ(!effects.publishLines.isEmpty(), c.published) << c.name;
        EXPECT_EQ(!effects.streamOnlyLines.isEmpty(), c.streamOnly) << c.name;
    }
}

TEST(VideoVerdictApplierTest, ANoPictureReportWaitsAgreesOrIsDropped) {
    VideoVerdictApplier applier;
    // Held verdict: the report waits; a plain settlement then shows it.
    VideoVerdictEffects waits =
        applier.reportNoPicture(NoPictureOutput::texture, 1, true, std::nullopt);
    // The third argument of the call above says that a verdict is still being judged, so the
    // report is stored and logged instead of shown.
    EXPECT_FALSE(waits.noPictureOutput);
    EXPECT_EQ(waits.logLines[0].second,
              QStringLiteral("no-picture check (NoPictureOutput.texture) waits for the decoder "
                             "verdict"));
    // A plain publish says nothing about a missing decoder, so it does not explain the missing
    // picture and the waiting report is free to show.
    const SettledVerdict published =
        settled(VideoVerdictFate::publish(QStringLiteral("r"), false, false));
    // Still holding: stays pending.
    EXPECT_FALSE(applier.settle({1, {published}, std::nullopt}, false, 0, currentIsOne,
                                std::nullopt, true)
                     .noPictureOutput);
    EXPECT_TRUE(applier.pendingNoPicture());
    // The same settlement as before with the last argument now false: the end of the hold is what
    // releases the report.
    EXPECT_EQ(applier.settle({1, {published}, std::nullopt}, false, 0, currentIsOne, std::nullopt,
                             false)
                  .noPictureOutput,
              NoPictureOutput::texture);

    // An undecodable verdict: the report agrees, and the withdrawal re-checks it.
    applier.reportNoPicture(NoPictureOutput::videoPlane, 1, true, std::nullopt);
    // The decoder verdict explains the missing picture, so the hint is not shown. The report is
    // kept as agreeing, because it may matter again if the verdict is withdrawn.
    const VideoVerdictEffects undecodable =
        applier.settle({1, {settled(VideoVerdictFate::undecodable(kHevc, QStringLiteral("r")))}, kHevc},
                       false, 0, currentIsOne, std::nullopt, false);
    EXPECT_EQ(undecodable.undecodable, kHevc);
    EXPECT_FALSE(undecodable.noPictureOutput);
    EXPECT_EQ(applier.agreedNoPicture(), (NoPictureReport{1, NoPictureOutput::videoPlane}));
    const VideoVerdictEffects withdrawn = applier.withdraw(currentIsOne);
    EXPECT_TRUE(withdrawn.clearUndecodable);
    // Withdrawing hands the report back for a new check instead of showing it, since the picture
    // may have returned by now.
    EXPECT_EQ(withdrawn.recheck, (NoPictureReport{1, NoPictureOutput::videoPlane}));
    // The first withdrawal used the report up, so a second one has nothing to check again.
    EXPECT_FALSE(applier.withdraw(currentIsOne).recheck);

    // The same verdict again changes nothing.
    EXPECT_FALSE(applier.settle({1, {}, kHevc}, false, 0, currentIsOne, kHevc, false).undecodable);

    // Nothing plays: both reports are dropped, with one line.
    applier.reportNoPicture(NoPictureOutput::texture, 1, false, kHevc);
    // Reported while kHevc stands and no hold is open, the texture report would otherwise be kept
    // as agreeing. With neither sound nor picture left, a hint about the picture alone has no use.
    const VideoVerdictEffects silent = applier.settle(
        {1, {settled(VideoVerdictFate::nothingPlaysWith(kHevc, QStringLiteral("r")))}, std::nullopt},
        false, 0, currentIsOne, std::nullopt, false);
    // The verdict's own log line comes first, so the dropped hint is looked for at the end.
    EXPECT_EQ(silent.logLines.back().second,
              QStringLiteral("no-picture hint dropped: nothing plays any more"));
    EXPECT_EQ(silent.silentPicture, (SilentPicture{1, {QStringLiteral("line")}, kHevc}));
    EXPECT_FALSE(applier.agreedNoPicture());

    // A report without verdict or hold shows at once; one of another file is forgotten.
    EXPECT_EQ(applier.reportNoPicture(NoPictureOutput::texture, 1, false, std::nullopt)
                  .noPictureOutput,
              NoPictureOutput::texture);
    applier.reportNoPicture(NoPictureOutput::texture, 2, true, std::nullopt);
    // The hold is over and no verdict stands, which would show the report; it stays hidden because
    // its file 2 is not the current one.
    EXPECT_FALSE(applier.settle({1, {}, std::nullopt}, false, 0, currentIsOne, std::nullopt, false)
                     .noPictureOutput);
    applier.reportNoPicture(NoPictureOutput::texture, 1, true, std::nullopt);
    applier.fileChanged();
    EXPECT_FALSE(applier.pendingNoPicture());
}

TEST(HwdecReadingsTest, OnlyMediacodecIsRecognised) {
    const HwdecReading hardware{QStringLiteral("mediacodec"), QStringLiteral("mediacodec"),
                                QStringLiteral("yes")};
    // The padded " mediacodec " has to be recognised as well, so the value is trimmed before the
    // comparison.
    const HwdecReading fallback{QStringLiteral(""), QStringLiteral(" mediacodec "),
                                QStringLiteral("no")};
    const HwdecReading unknown{QStringLiteral("vaapi"), QStringLiteral("vaapi"),
                               QStringLiteral("no")};
    const struct {
        std::vector<HwdecReading> readings;
        HwdecState state;
    } cases[] = {
        {{}, HwdecState::unknown},
        {{fallback, hardware}, HwdecState::hardware},
        {{fallback, fallback}, HwdecState::softwareFallback},
        {{fallback, unknown, fallback}, HwdecState::unknown},
        {{unknown, unknown}, HwdecState::unknown},
    };
    // No readings give unknown, and one unknown reading between two fall-backs is enough for
    // unknown too. A fall-back followed by a hardware reading counts as hardware, so software
    // fall-back needs readings that agree.
    for (const auto& c : cases)
        EXPECT_EQ(classifyHwdecReadings(c.readings), c.state);

    // With the decoders here the readings are unknown: a withdrawn hint never stands again.
    const MpvPropertyTexts vaapi{{QStringLiteral("hwdec"), QStringLiteral("auto")},
                                 {QStringLiteral("hwdec-current"), QStringLiteral("no")},
                                 {QStringLiteral("vo-configured"), QStringLiteral("no")},
                                 {QStringLiteral("vid"), QStringLiteral("1")},
                                 {QStringLiteral("track-list"),
                                  QStringLiteral(R"([{"type":"video"}])")}};
    // The flag chooses the rule: false for the texture, true for the plane. Neither lets the hint
    // stand on readings that do not name mediacodec.
    EXPECT_FALSE(noPictureStillStands({vaapi, vaapi}, false));
    EXPECT_FALSE(noPictureStillStands({vaapi, vaapi}, true));
    MpvPropertyTexts mediacodec = vaapi;
    mediacodec[QStringLiteral("hwdec")] = QStringLiteral("mediacodec");
    // Just hwdec differs from the map above. mediacodec is requested while hwdec-current says no,
    // which the texture counts as a fall-back, so the hint stands.
    EXPECT_TRUE(noPictureStillStands({mediacodec, mediacodec}, false));
    // The plane counts an unconfigured output as pending, not as a fall-back.
    EXPECT_FALSE(noPictureStillStands({mediacodec, mediacodec}, true));
    mediacodec[QStringLiteral("vid")] = QStringLiteral("no");
    // The output is still unconfigured, but with vid set to no the plane's hint stands anyway.
    EXPECT_TRUE(noPictureStillStands({mediacodec, mediacodec}, true));
    // The texture's rule: a track list without real video never stands.
    mediacodec[QStringLiteral("track-list")] =
        QStringLiteral(R"([{"type":"video","albumart":true}])");
    EXPECT_FALSE(noPictureStillStands({mediacodec, mediacodec}, false));
}

} // namespace
} // namespace kestro::test
