// The subtitle style as the user sets it, kept in the preferences, and the engine values that
// put plain-text and bitmap subtitles where it asks.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <memory>
#include <vector>

#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/subtitle_style.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/provider_container.h"

namespace kestro {
namespace {

using test::runTask;

TEST(SubtitleStyleValues, ClampCopyAndTextForms) {
    const SubtitleStyle defaults;
    EXPECT_EQ(defaults.toString(),
              "SubtitleStyle(fontScale: 1.0, verticalPositionPercent: 0.06, delayMs: 0)");
    // The two calls together touch both ends of each range: font scale 0.5 to 2.0, position 0.0 to
    // 0.3, delay -60,000 to 60,000 ms.
    EXPECT_EQ((SubtitleStyle{3.0, -0.5, -90'000}.clamp()), (SubtitleStyle{2.0, 0.0, -60'000}));
    EXPECT_EQ((SubtitleStyle{0.1, 0.9, 90'000}.clamp()), (SubtitleStyle{0.5, 0.3, 60'000}));
    // Fields that are not named keep their value, so only the delay differs from the defaults.
    EXPECT_EQ(defaults.copyWith({.delayMs = 250}), (SubtitleStyle{1.0, 0.06, 250}));
    EXPECT_EQ(qHash(defaults.copyWith({})), qHash(defaults));
    // Unequal styles may share a hash in principle; this holds for these two values.
    EXPECT_NE(qHash(defaults.copyWith({.fontScale = 1.5})), qHash(defaults));
}

// The plain-text margin: the margin libass ends at in its 288-line script, and the
// "sub-margin-y" text for an engine that scales it with "sub-scale" and for one that does not.
TEST(SubtitleStyleValues, PlainTextMarginFollowsTheEnginesRounding) {
    // One style with its results. The two margin texts count 720 lines, the script margin 288: 44
    // × 288 / 720 = 17.6, whose whole part is 17. At scale 1.5 the scaled text "31" gives 12.4, so
    // 12, and 12 × 1.5 = 18; the unscaled "46" gives 18.4 and reaches the same 18 directly.
    struct Case {
        double fontScale;
        double position;
        int scriptMargin;
        const char* marginScaled;
        const char* marginUnscaled;
        const char* subScale;
    };
    for (const Case& c : std::vector<Case>{
             {1.0, 0.06, 17, "44", "44", "1.00"},
             // Candidates 10..13 give 15, 16 (16.5 to even), 18, 20: 18 is nearest 17.28.
             {1.5, 0.06, 18, "31", "46", "1.50"},
             {1.0, 0.0, 0, "1", "1", "1.00"},
             // t = 86.4: 171 × 0.5 = 85.5 rounds to even 86 and ties with 172; the earlier wins.
             {0.5, 0.3, 86, "429", "216", "0.50"},
             // "1.25" and 0.1 × 288 = 28.8: candidates 22..25 give 28 (27.5 to even), 29, 30, 31.
             {1.25, 0.1, 29, "59", "74", "1.25"},
             // A scale that two decimals round: 1.999 is written, and counted, as "2.00".
             {1.999, 0.3, 86, "109", "216", "2.00"},
         }) {
        const SubtitleStyle style{c.fontScale, c.position, 0};
        // Names the style in any failure below, since all rows share the same checks.
        SCOPED_TRACE(style.toString().toStdString());
        EXPECT_EQ(plainTextScriptMarginV(style), c.scriptMargin);
        // The fraction comes from the rounded margin and not from the position asked for: 17 / 288
        // is about 0.059, not 0.06.
        EXPECT_DOUBLE_EQ(plainTextRestingFraction(style), c.scriptMargin / 288.0);
        EXPECT_EQ(mpvSubMarginYArg(style, true), c.marginScaled);
        EXPECT_EQ(mpvSubMarginYArg(style, false), c.marginUnscaled);
        // The vector comparison fixes the order as well: the scale is written before the margin.
        EXPECT_EQ(mpvSubtitleSizeWrites(style, false),
                  (std::vector<EngineOptionWrite>{{"sub-scale", c.subScale},
                                                  {"sub-margin-y", c.marginUnscaled}}));
    }
}

TEST(SubtitleStyleValues, LrintRoundsHalvesToEven) {
    // A half goes to the even neighbour, where std::round would go away from zero and give 17 for
    // 16.5 and -3 for -2.5. The margin search above depends on it: 11 × 1.5 = 16.5 has to count as
    // 16.
    for (const auto& [x, rounded] : std::vector<std::pair<double, double>>{
             {16.5, 16}, {17.5, 18}, {16.49, 16}, {16.51, 17}, {-2.5, -2}, {-3.5, -4}, {0, 0}}) {
        EXPECT_EQ(mpvLrint(x), rounded) << x;
    }
}

TEST(SubtitleStyleValues, MarginsScaleFromMinor39AndNotWhenTheVersionIsUnreadable) {
    EXPECT_FALSE(mpvMarginYScalesWithSubScale("mpv 0.35.1"));
    EXPECT_FALSE(mpvMarginYScalesWithSubScale("mpv 0.38.0"));
    EXPECT_TRUE(mpvMarginYScalesWithSubScale("mpv 0.39.0"));
    // A leading "v" and a suffix after the number do not get in the way of reading the minor
    // version.
    EXPECT_TRUE(mpvMarginYScalesWithSubScale("mpv v0.41.0-dirty"));
    // Without a number the answer is the older behaviour, a margin that does not scale.
    EXPECT_FALSE(mpvMarginYScalesWithSubScale("mpv git-unknown"));
}

TEST(SubtitleStyleValues, FontSizeAndLineHeight) {
    // The factor is multiplied by 28.8 and rounded to a whole size: 1.448 × 28.8 = 41.7 gives 42.
    EXPECT_EQ(mpvSubFontSizeArg(1.448), "42");
    EXPECT_EQ(mpvSubFontSizeArg(1.0), "29");    // 28.8
    EXPECT_EQ(mpvSubFontSizeArg(1.5625), "45"); // 45.0
    // A font size of 42 on 720 lines, times the font scale: 0.0875 of the height. The position
    // plays no part.
    EXPECT_DOUBLE_EQ(mpvPlainTextLineFraction(SubtitleStyle{1.5, 0.06, 0}), 42 / 720.0 * 1.5);
}

TEST(SubtitleStyleValues, SubPosLiftsBitmapsAndKeepsTheBandClear) {
    const SubtitleStyle raised{1.0, 0.16, 0};
    const SubtitleStyle defaults;
    // The lift is measured from the default position: 0.16 - 0.06 = 0.10 of the height, so 100 -
    // 10 = 90.
    EXPECT_NEAR(osdSubPos(true, false, raised, 1000), 90, 1e-9);
    EXPECT_EQ(mpvSubPosArg(osdSubPos(true, false, raised, 1000)), "90");
    // Text subtitles follow the margin instead.
    EXPECT_EQ(osdSubPos(false, false, raised, 1000), 100);
    // The band: the larger of it and the lift; the part below the picture does not count.
    EXPECT_NEAR(osdSubPos(true, true, raised, 1000), 84, 1e-9);
    // The band comes to 160 in these calls. With 60 of it below the picture, 100 of 1000 lines
    // remain, so 90; with 200 below, nothing remains to clear.
    EXPECT_NEAR(osdSubPos(false, true, defaults, 1000, 60), 90, 1e-9);
    EXPECT_EQ(osdSubPos(false, true, defaults, 1000, 200), 100);
    // The band is taller than this picture, so the result stops at 0 and does not go negative.
    EXPECT_EQ(osdSubPos(false, true, defaults, 100), 0);
    // A height of zero, as before the first layout, gives the neutral 100 and no division by zero.
    EXPECT_EQ(osdSubPos(true, true, raised, 0), 100);
    // A bitmap track below the default position is not pushed down.
    EXPECT_EQ(osdSubPos(true, false, SubtitleStyle{1.0, 0.0, 0}, 1000), 100);

    // The text is a whole number, cut off, with a small tolerance: 89.9999999 is taken as
    // floating-point noise around 90, while 89.99 really becomes 89.
    EXPECT_EQ(mpvSubPosArg(89.9999999), "90");
    EXPECT_EQ(mpvSubPosArg(89.99), "89");
    EXPECT_EQ(mpvSubPosArg(-5), "0");
    EXPECT_EQ(mpvSubPosArg(250), "100");
    // Values that are not finite fall back to the neutral 100 and are not clamped: -5 gives 0, but
    // minus infinity gives 100.
    EXPECT_EQ(mpvSubPosArg(std::nan("")), "100");
    EXPECT_EQ(mpvSubPosArg(-INFINITY), "100");
}

TEST(SubtitleStyleValues, CanvasPlacementWithAndWithoutKeepout) {
    const SubtitleStyle raised{1.0, 0.16, 0};
    struct Case {
        // Fields a row does not name keep their defaults, so each row shows only what matters to
        // it.
        CanvasSubtitleGeometry geometry;
        CanvasSubtitlePlacement placement;
    };
    // With a band of 160 the first row keeps out (160 - 40) / 800 = 15 %. The second would need
    // 160 / 200 = 80 % and is cut to 50, and a canvas without height keeps out nothing. The last
    // two rows subtract the gap of the surface they use: 120 / 800 leaves 85 on the canvas, 60 /
    // 600 leaves 90 on the frame.
    for (const Case& c : std::vector<Case>{
             // Keepout keeps the band on the canvas; the bitmap lift goes against the frame.
             {{.bitmap = true, .keepout = true, .avoidBand = true, .onCanvas = true,
               .style = raised, .canvasBottomGap = 40, .canvasHeight = 800, .frameHeight = 500},
              {15, 90}},
             // At most half the canvas is kept out.
             {{.keepout = true, .avoidBand = true, .canvasHeight = 200, .frameHeight = 500},
              {50, 100}},
             {{.keepout = true, .avoidBand = true, .canvasHeight = 0, .frameHeight = 500},
              {0, 100}},
             // Without keepout the band goes into "sub-pos" on the canvas or on the frame.
             {{.avoidBand = true, .onCanvas = true, .canvasBottomGap = 40, .canvasHeight = 800,
               .frameBottomGap = 100, .frameHeight = 600},
              {0, 85}},
             {{.avoidBand = true, .onCanvas = false, .canvasBottomGap = 40, .canvasHeight = 800,
               .frameBottomGap = 100, .frameHeight = 600},
              {0, 90}},
         }) {
        const CanvasSubtitlePlacement placement = canvasSubtitlePlacement(c.geometry);
        EXPECT_NEAR(placement.keepoutPercent, c.placement.keepoutPercent, 1e-9);
        EXPECT_NEAR(placement.subPos, c.placement.subPos, 1e-9);
    }
}

class SubtitleStyleNotifierTest : public ::testing::Test {
protected:
    // Acts as a restart of the app: the container is emptied first, so the notifier is built anew
    // from what the file holds. References read from the container before this call must not be
    // used after it.
    void open(const QString& path) {
        container.dispose();
        std::unique_ptr<PreferencesStore> opened = runTask(PreferencesStore::open(path));
        // Taken before the store moves into the container. The plain pointer does not keep the
        // store alive, so it serves only until the next open().
        store = opened.get();
        container.provide(sharedPreferencesProvider,
                          std::shared_ptr<PreferencesStore>(std::move(opened)));
    }
    QString prefsPath() const { return temp.filePath(QStringLiteral("prefs.json")); }

    test::TempDir temp;
    ProviderContainer container;
    PreferencesStore* store = nullptr;
};

TEST_F(SubtitleStyleNotifierTest, LoadsClampedAndPersistsTheClampedValue) {
    open(prefsPath());
    EXPECT_EQ(container.read(subtitleStyleProvider).state(), SubtitleStyle{});
    // Written straight to the store, past the notifier, to put an out-of-range value into the
    // file: 3.0 has to come back as 2.0.
    runTask(store->setDouble(SubtitleStyle::kFontScaleKey, 3.0));
    runTask(store->setDouble(SubtitleStyle::kVerticalPositionKey, 0.12));
    // Waits for the pending writes, so that the reopened store reads them from the file.
    runTask(store->settle());

    open(prefsPath());
    SubtitleStyleNotifier& style = container.read(subtitleStyleProvider);
    EXPECT_EQ(style.state(), (SubtitleStyle{2.0, 0.12, 0}));

    int published = 0;
    QObject::connect(&style, &NotifierBase::changed, [&] { ++published; });
    // The task is held back from running to its end, to look at the state between the call and the
    // finished write.
    QCoro::Task<> setting = style.setDelayMs(-90'000);
    EXPECT_EQ(style.state().delayMs, 0) << "published before its write";
    runTask(std::move(setting));
    EXPECT_EQ(style.state(), (SubtitleStyle{2.0, 0.12, -60'000}));
    EXPECT_EQ(published, 1);
    runTask(style.setFontScale(0.75));
    // 0.5 is above the range, so 0.3 is what gets stored.
    runTask(style.setVerticalPositionPercent(0.5));

    open(prefsPath());
    // Read from the store directly: the notifier clamps on loading too and would hide an unclamped
    // value in the file.
    EXPECT_EQ(store->getInt(SubtitleStyle::kDelayKey), -60'000);
    EXPECT_EQ(store->getDouble(SubtitleStyle::kVerticalPositionKey), 0.3);
    EXPECT_EQ(container.read(subtitleStyleProvider).state(), (SubtitleStyle{0.75, 0.3, -60'000}));

    runTask(container.read(subtitleStyleProvider).resetToDefaults());
    // The reset shows in the running notifier first; the reopened store then proves that it
    // reached the file.
    EXPECT_EQ(container.read(subtitleStyleProvider).state(), SubtitleStyle{});
    open(prefsPath());
    EXPECT_EQ(store->getDouble(SubtitleStyle::kFontScaleKey), 1.0);
    EXPECT_EQ(store->getDouble(SubtitleStyle::kVerticalPositionKey), 0.06);
    EXPECT_EQ(store->getInt(SubtitleStyle::kDelayKey), 0);
}

TEST_F(SubtitleStyleNotifierTest, AFailedWriteFailsTheOperationAndLeavesTheState) {
    // A store whose file lies below a regular file can never be written.
    temp.writeFile(QStringLiteral("plain"), "not a folder");
    // Opening succeeds even here; the failure shows only when something is written.
    open(temp.filePath(QStringLiteral("plain/prefs.json")));
    SubtitleStyleNotifier& style = container.read(subtitleStyleProvider);
    int published = 0;
    QObject::connect(&style, &NotifierBase::changed, [&] { ++published; });
    EXPECT_THROW(runTask(style.setFontScale(1.5)), PreferencesWriteError);
    EXPECT_THROW(runTask(style.setVerticalPositionPercent(0.2)), PreferencesWriteError);
    EXPECT_THROW(runTask(style.setDelayMs(500)), PreferencesWriteError);
    // The state already equals the defaults, so here the exception is the only sign that the reset
    // tried to write.
    EXPECT_THROW(runTask(style.resetToDefaults()), PreferencesWriteError);
    EXPECT_EQ(style.state(), SubtitleStyle{});
    // A value is published only after its write succeeds, so four failed writes raise no change at
    // all.
    EXPECT_EQ(published, 0);
}

} // namespace
} // namespace kestro
