// Who draws the subtitles (track kind, renderer, HUD line, end report), the hand-over of a text
// track to the app's overlay, and the texture OSD controller's steps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <stdexcept>

#include "domain/engine/mpv_track_list.h"
#include "domain/subtitle/font_tables.h"
#include "domain/subtitle/subtitle_fonts.h"
#include "domain/subtitle/text_overlay_handover.h"
#include "domain/subtitle/texture_osd.h"
#include "domain/subtitle/texture_subtitle_report.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using Path = MpvVideoOutputPath;
using Kind = SubtitleTrackKind;
using Renderer = SubtitleRendererKind;

// A null pointer becomes nullopt rather than an empty string, so the tables below can tell a
// missing codec or id from one that is present.
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// The id decides first: with "no" or no id the kind is none whatever the codec, so "dvd_subtitle"
// on "no" is not a bitmap. With a real id the codec decides, after trimming and ignoring case,
// which is how " ASS " still reads as ass. A missing codec counts as text, like "subrip".
TEST(SubtitleTrackKindTest, FollowsTheSelectionThenTheCodec) {
    const struct {
        const char* codec;
        const char* id;
        Kind kind;
    } rows[] = {
        {" ASS ", "3", Kind::ass},
        {"ssa", "1", Kind::ass},
        {"subrip", "no", Kind::none},
        {"subrip", nullptr, Kind::none},
        {"hdmv_pgs_subtitle", "2", Kind::bitmap},
        {"dvd_subtitle", "no", Kind::none},
        {"subrip", "4", Kind::text},
        {nullptr, "4", Kind::text},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(subtitleTrackKindFor(text(row.codec), text(row.id)), row.kind)
            << (row.codec ? row.codec : "none") << " " << (row.id ? row.id : "none");
    }
}

// Rows overlap, so their order carries the rule. Kind none wins even over a live canvas. The OSD
// paths come next, where videoPlaneOsd gives mpvOsd unless osdOnTexture is set, while textureOsd
// gives mpvOsdTexture with that flag false. A live canvas counts on textureDefault and textureGpu
// but not on videoPlaneGpu, which stays with mpvSource. Where the engine is ruled out, text and
// ass go to tessel and a bitmap goes to none.
TEST(SubtitleRendererTest, TakesTheFirstMatchingRow) {
    const struct {
        bool canvasLive;
        Kind kind;
        bool engineCanRender;
        bool osdOnTexture;
        Path path;
        Renderer renderer;
    } rows[] = {
        {true, Kind::none, true, false, Path::textureDefault, Renderer::none},
        {false, Kind::text, true, false, Path::videoPlaneOsd, Renderer::mpvOsd},
        {false, Kind::text, true, true, Path::videoPlaneOsd, Renderer::mpvOsdTexture},
        {false, Kind::ass, true, false, Path::textureOsd, Renderer::mpvOsdTexture},
        {true, Kind::text, true, false, Path::textureDefault, Renderer::mpvCanvas},
        {true, Kind::bitmap, true, false, Path::textureGpu, Renderer::mpvCanvas},
        {false, Kind::text, true, false, Path::textureDefault, Renderer::mpvSource},
        {true, Kind::text, true, false, Path::videoPlaneGpu, Renderer::mpvSource},
        // The engine cannot draw the track, or the path does not let it.
        {true, Kind::text, false, false, Path::textureDefault, Renderer::tessel},
        {true, Kind::bitmap, false, false, Path::textureDefault, Renderer::none},
        {true, Kind::ass, true, false, Path::textureEmbed, Renderer::tessel},
        {true, Kind::bitmap, true, false, Path::videoPlaneEmbed, Renderer::none},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(subtitleRendererFor(row.canvasLive, row.kind, row.engineCanRender,
                                      row.osdOnTexture, row.path),
                  row.renderer)
            << toString(row.path).toStdString() << " " << toWire(row.kind).toStdString();
    }
}

// An item without a value takes its separator with it, so the first row is the bare renderer name.
// An empty font name is left out just like a missing one. The level appears once there is
// something to tell about it: row one has level none and prints nothing, while row three prints
// "none frozen" because the frozen flag is set.
TEST(TextureSubtitleHudLineTest, JoinsOnlyTheItemsThatHaveSomethingToSay) {
    // The two durations are printed in milliseconds with one decimal, 4200us and 9000us becoming
    // "4.2/9.0ms". The 60 and 600 do not show up in the line.
    const RenderTiming timing{4200us, 9000us, 60, 600};
    const CanvasPixels big{1440, 810};
    const CanvasPixels small{1080, 608};
    const struct {
        Renderer renderer;
        // The rendered size leads. When it equals the wanted size it is printed once, when it
        // differs both are printed as rendered/wanted, and without it the wanted size alone prints
        // nothing, as in the tessel row.
        std::optional<CanvasPixels> rendered;
        std::optional<CanvasPixels> wanted;
        std::optional<QString> font;
        std::optional<RenderTiming> timing;
        // The drop is a fraction printed as a percentage, 0.0126 becoming "1.3%". The row that
        // also has a timing leaves its drop of 0.5 out of the line.
        std::optional<double> drop;
        SubtitleDegradeLevel level;
        int steps;
        bool frozen;
        const char* line;
    } rows[] = {
        {Renderer::mpvSource, {}, {}, {}, {}, {}, SubtitleDegradeLevel::none, 0, false,
         "mpv_source"},
        {Renderer::mpvCanvas, small, big, QStringLiteral("Noto Sans CJK SC"), timing, 0.5,
         SubtitleDegradeLevel::canvas075, 1, false,
         "mpv_canvas 1080x608/1440x810 · Noto Sans CJK SC · 4.2/9.0ms · canvas_075 ↓1"},
        {Renderer::mpvCanvas, big, big, QString(), {}, 0.0126, SubtitleDegradeLevel::none, 0,
         true, "mpv_canvas 1440x810 · drop 1.3% · none frozen"},
        {Renderer::tessel, {}, big, {}, {}, {}, SubtitleDegradeLevel::tessel, 3, true,
         "tessel · tessel ↓3 frozen"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textureSubtitleHudLine(row.renderer, row.rendered, row.wanted, row.font,
                                         row.timing, row.drop, row.level, row.steps, row.frozen),
                  QString::fromUtf8(row.line));
    }
}

// The report and the end fields use separate enumerations, so toEndFields() has to translate
// renderer, kind and degrade level one by one. The sizes and the p95 pass through unchanged.
TEST(TextureSubtitleReportTest, PrintsAndBecomesTheEndFieldsOfTheSameNames) {
    const TextureSubtitleReport canvas{Renderer::mpvCanvas, Kind::text, 1280, 960, 9000us,
                                       SubtitleDegradeLevel::canvas075};
    EXPECT_EQ(canvas.toString(),
              "TextureSubtitleReport(mpv_canvas, text, 1280x960, p95 9000us, canvas_075)");
    EXPECT_EQ(canvas.toEndFields(), (TextureSubsEndFields{SubRenderer::mpvCanvas, SubKind::text,
                                                          1280, 960, 9000us,
                                                          SubDegrade::canvas075}));
    // With no canvas the size is 0x0 and the p95 is absent, which the text form shows as "nullus"
    // without a unit.
    const TextureSubtitleReport overlay{Renderer::tessel, Kind::ass, 0, 0, std::nullopt,
                                        SubtitleDegradeLevel::tessel};
    EXPECT_EQ(overlay.toString(), "TextureSubtitleReport(tessel, ass, 0x0, p95 nullus, tessel)");
    EXPECT_EQ(overlay.toEndFields().degrade, SubDegrade::tessel);
    EXPECT_EQ(overlay.toEndFields().renderer, SubRenderer::tessel);

    // The set depends on hashing and equality agreeing: canvas is inserted twice and must collapse
    // into one entry, leaving 2.
    const QSet<TextureSubtitleReport> reports{canvas, overlay, canvas};
    EXPECT_EQ(reports.size(), 2);
    // Clearing the p95 on a copy shows that a missing figure takes part in the comparison and is
    // not treated as equal to a measured one.
    TextureSubtitleReport noFigure = canvas;
    noFigure.renderP95.reset();
    EXPECT_NE(noFigure, canvas);
}

// The glyph details stay fixed. The tests vary the start-file count and the sid, because those
// decide whether a failure belongs to the current file and track.
StampedGlyphFailure glyphFailure(int startFileCount, const char* sid) {
    return {LibassGlyphFailure{0x10FFFD, QStringLiteral("failed to find any fallback")},
            startFileCount, text(sid)};
}

// A failure must pass several checks before the track is returned: a current track exists, the
// count is above the one given to newFile(), the sid is the current track's, libass draws the
// track, and the track has not been handed over before. The render budget giving up is a second
// trigger that shares the same mark.
TEST(TextOverlayHandoverTest, HandsATextTrackOverOncePerMedia) {
    // The hand-over works on this object instead of a copy. It marks the track here, and clearing
    // it below makes the same track eligible again.
    UncoveredTextTracks uncovered;
    TextOverlayHandover handover(uncovered);
    handover.newFile(4); // this file's failures carry a count of at least 5
    const HandoverTrack track{QStringLiteral("2"), QStringLiteral("ja"), QStringLiteral("Signs"),
                              true};
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(5, "2"))) << "no current track yet";
    handover.setCurrent(track);

    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(4, "2"))) << "the previous file's";
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(5, "3"))) << "another track's";
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(5, nullptr)));
    EXPECT_EQ(handover.onGlyphFailure(glyphFailure(5, "2")), track);
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(6, "2"))) << "once per media";
    // The glyph failure has already spent the hand-over, so the other trigger gets nothing for
    // this track.
    EXPECT_FALSE(handover.onRenderBudgetGaveUp());
    EXPECT_TRUE(uncovered.contains(QStringLiteral("ja"), QStringLiteral("Signs")));

    // A new file drops the current track; an open clears the media's marks.
    handover.newFile(6);
    EXPECT_FALSE(handover.current());
    uncovered.clear();
    // The last member is false this time. Count and sid would both match, so the refusals that
    // follow come from that member alone.
    handover.setCurrent(HandoverTrack{QStringLiteral("5"), std::nullopt, std::nullopt, false});
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(7, "5"))) << "libass does not draw it";
    EXPECT_FALSE(handover.onRenderBudgetGaveUp());
    handover.setCurrent(track);
    // Now the budget trigger comes first and the glyph failure after it is refused, the reverse of
    // the order above.
    EXPECT_EQ(handover.onRenderBudgetGaveUp(), track);
    EXPECT_FALSE(handover.onGlyphFailure(glyphFailure(7, "2")));
}

// note() returns true just when it adds a track, so a caller can act on the first miss and ignore
// the repeats.
TEST(UncoveredTextTracksTest, NotesATrackOnceWhenItsFamilyMissesACharacter) {
    SubtitleFontSetup setup;
    setup.defaultFamily = QStringLiteral("Noto Sans CJK SC");
    // The measured family covers ASCII from space to tilde and the block 4E00 to 9FFF. "中文 ok"
    // lies inside (中 is 4E2D, 文 is 6587), while 한 is D55C and falls outside both ranges.
    setup.coverage.emplace(setup.defaultFamily, CodepointCoverage::fromRanges({{0x20, 0x7E},
                                                                               {0x4E00, 0x9FFF}}));
    UncoveredTextTracks uncovered;
    const std::optional<QString> zh = QStringLiteral("zh");
    EXPECT_FALSE(uncovered.note(QStringLiteral("中文 ok"), setup.defaultFamily, zh, setup, {}));
    EXPECT_FALSE(uncovered.note(QStringLiteral("\u200B中"), setup.defaultFamily, zh, setup, {}))
        << "invisible characters need no glyph";
    EXPECT_TRUE(uncovered.note(QStringLiteral("한국어"), setup.defaultFamily, zh, setup, {}));
    EXPECT_FALSE(uncovered.note(QStringLiteral("한국어"), setup.defaultFamily, zh, setup, {}));
    // Language and title together identify a track: the mark for zh without a title does not
    // answer for zh titled "Signs".
    EXPECT_TRUE(uncovered.contains(zh, std::nullopt));
    EXPECT_FALSE(uncovered.contains(zh, QStringLiteral("Signs")));
    // No language is passed here, so this is a different track from the one marked above and the
    // false cannot come from an earlier mark.
    EXPECT_FALSE(uncovered.note(QStringLiteral("한국어"), QStringLiteral("Unmeasured"),
                                std::nullopt, setup, {}))
        << "a family that was not measured covers everything";
}

TEST(TextureOsdTest, DecidesInOrderAndStaysOff) {
    int asked = 0;
    bool fail = false;
    // The probe throws inside a coroutine, so the error reaches the controller when it awaits the
    // task, not when it makes the call.
    TextureOsd osd([&]() -> QCoro::Task<bool> {
        ++asked;
        if (fail)
            throw std::runtime_error("no layer");
        co_return true;
    });
    osd.beforeOpen(true);
    osd.beforeOpen(false);
    fail = true;
    osd.beforeOpen(false);
    // Lets the queued steps run to their end before the counters are read.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // The live open takes a step and a generation too, although the probe is skipped for it. That
    // is why 3 steps stand against 2 questions.
    EXPECT_EQ(osd.queuedSteps(), 3);
    EXPECT_EQ(osd.decisionGeneration(), 3);
    EXPECT_EQ(asked, 2) << "a live file is never asked about";
    EXPECT_EQ(osd.state(), TextureOsdState::off);
    EXPECT_EQ(osd.leaveGeneration(), 0) << "nothing to leave while off";

    osd.dispose();
    // Disposing twice counts once: the decision generation goes from 3 to 4 and the leave
    // generation from 0 to 1.
    osd.dispose();
    EXPECT_EQ(osd.decisionGeneration(), 4);
    EXPECT_EQ(osd.leaveGeneration(), 1);
    osd.beforeOpen(false);
    // Without this pump the check below would pass even if the open had queued a step that had yet
    // to run.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2) << "disposed: no more decisions";
}

// toString() gives the type and value name, while labelOf() gives the snake_case form.
TEST(TextureSubtitleVocabularyTest, NamesItsValues) {
    EXPECT_EQ(toString(SubDegrade::sourceSize), "SubDegrade.sourceSize");
    EXPECT_EQ(toString(TextureCanvasPush::debounced), "TextureCanvasPush.debounced");
    EXPECT_EQ(labelOf(TextOverlayReason::fontMiss), "font_miss");
    EXPECT_EQ(toString(TextOverlayReason::renderBudget), "TextOverlayReason.renderBudget");
    EXPECT_TRUE(textureHighPerfModeHere());
    const TextureOsdProvider provider;
    EXPECT_FALSE(provider.layer.state().has_value());
    EXPECT_FALSE(provider.devImportEveryFrame.state());
}

} // namespace
} // namespace kestro
