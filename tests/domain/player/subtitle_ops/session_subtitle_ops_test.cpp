// The session's subtitle operations on a scripted engine: style, the live subtitle effects on
// the "sub-ass-override" chain, the per-track font with its coverage notes and the hand-over to
// the overlay, visibility and the ASS header read.
#include "core/preferences/preferences_store.h"
#include "domain/player/session_fixture.h"
#include "domain/subtitle/font_tables.h"
#include "domain/subtitle/subtitle_effects.h"

namespace kestro::test {
namespace {

// Calls the session's subtitle operations one at a time and checks the trace each leaves: property
// writes kept in order in `backend->sets`, log lines, session state and counters on the scripted
// `subtitles`. The first fixture builds a preferences store, an effects switch and an answer
// function before it calls `start()`. Its tests note the size of `backend->sets`, act, let queued
// work run with `settle()` and then compare the writes added since. The second fixture sets
// `subtitles->facts` by hand and checks the HUD line and the report worked out from them.
const QString kSc = QStringLiteral("Noto Sans CJK SC");
const QString kKr = QStringLiteral("Noto Sans CJK KR");

// Latin and the common Chinese block; the Korean family adds Hangul.
SubtitleFontSetup cjkFonts() {
    SubtitleFontSetup setup;
    setup.defaultFamily = kSc;
    // Korean is the one script with a family of its own; Chinese text uses `defaultFamily`.
    setup.familiesPerScript = {{SubtitleScript::korean, kKr}};
    setup.coveredScripts = {SubtitleScript::hans, SubtitleScript::korean};
    // The ranges decide what the coverage tests below may use as text. 中 is U+4E2D and lies inside
    // 4E00-9FFF, while Greek letters such as Ε (U+0395) lie outside both ranges and so count as
    // characters the font lacks.
    setup.coverage.emplace(kSc, CodepointCoverage::fromRanges({{0x20, 0x7E}, {0x4E00, 0x9FFF}}));
    setup.coverage.emplace(kKr, CodepointCoverage::fromRanges({{0x20, 0x7E}, {0xAC00, 0xD7A3}}));
    return setup;
}

class SessionSubtitleOpsTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        store = runTask(PreferencesStore::open(temp.path() + QStringLiteral("/prefs.json")));
        // The switch gets a future that is already resolved and holds a raw pointer, so `store`
        // has to be open before this line and has to outlive the switch.
        effectsSwitch = std::make_unique<SubtitleEffectsSwitch>(
            SharedFuture<PreferencesStore*>::ready(store.get()));
        effects = effectsSwitch.get();
        // Reads `values` at the time of each call, so a test can change what the engine reports
        // between two reads. A name that is not in the map is answered with an empty text; it is
        // not left out of the reply.
        answer = [this](const QStringList& names) {
            MpvPropertyTexts texts;
            for (const QString& name : names)
                texts.insert(name, values.value(name));
            return std::optional<MpvPropertyTexts>(texts);
        };
        start();
    }

    // The writes since `from`, as name=value.
    QStringList writesSince(std::size_t from) const {
        // Works by position: the caller takes `backend->sets.size()` before it acts, which keeps
        // the writes made during start-up out of the result.
        QStringList out;
        for (std::size_t i = from; i < backend->sets.size(); ++i)
            out << backend->sets[i].first + u'=' + backend->sets[i].second;
        return out;
    }

    // Starts the choice without waiting for it, so that a test can put two choices in flight
    // before it calls `settle()`.
    void choose(UserChoice choice) { startTask(effectsSwitch->setUserChoice(choice)); }

    // Members are destroyed in reverse order, so the switch goes before the store it points to,
    // and the store before the directory that holds its file.
    TempDir temp;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SubtitleEffectsSwitch> effectsSwitch;
    // The engine's own default for the override. Switching the effects back is expected to write
    // this same "yes".
    QMap<QString, QString> values{
        {QStringLiteral("option-info/sub-ass-override/default-value"), QStringLiteral("yes")}};
};

TEST_F(SessionSubtitleOpsTest, AStyleWritesItsDelayAndHandsTheRestToTheTextureSubtitles) {
    // Milliseconds in, seconds with three decimals out: -250 becomes "-0.250". The -1 row checks
    // that the minus sign survives when the whole seconds are zero.
    const struct {
        int delayMs;
        const char* written;
    } rows[] = {{-250, "-0.250"}, {1500, "1.500"}, {0, "0.000"}, {-1, "-0.001"}};
    for (const auto& row : rows) {
        runTask(session->applySubtitleStyle(SubtitleStyle{1.2, 0.1, row.delayMs}));
        EXPECT_EQ(backend->lastSet(QStringLiteral("sub-delay")), QString::fromUtf8(row.written));
    }
    // One style per row reached the texture subtitles. The delay of the last row, -1, is what the
    // session still remembers.
    ASSERT_EQ(subtitles->styles.size(), 4u);
    EXPECT_EQ(subtitles->styles.back().fontScale, 1.2);
    EXPECT_EQ(session->lastSubtitleStyle().delayMs, -1);

    // A failed size step is logged; the delay is still written.
    subtitles->styleFails = true;
    // 40 ms gives "0.040", a value no earlier row wrote, so a leftover write cannot satisfy the
    // check.
    runTask(session->applySubtitleStyle(SubtitleStyle{1.0, 0.06, 40}));
    EXPECT_EQ(backend->lastSet(QStringLiteral("sub-delay")), "0.040");
    EXPECT_EQ(logLines(QStringLiteral(
                           "applySubtitleStyle: sub-scale / sub-margin-y failed: sub-scale refused"))
                  .size(),
              1);
}

TEST_F(SessionSubtitleOpsTest, EffectsToggledMidPlayReachThePlayingFileInOrder) {
    const std::size_t from = backend->sets.size();
    choose(UserChoice::on);
    settle();
    const QStringList simplified = writesSince(from);
    ASSERT_FALSE(simplified.isEmpty());
    // The override has to be the last write, after the filter options. The refusal test further
    // down relies on the same order: there the filter is already on when the override is turned
    // down.
    EXPECT_EQ(simplified.back(), "sub-ass-override=strip");
    EXPECT_TRUE(simplified.contains("sub-filter-regex-enable=yes"));
    EXPECT_TRUE(session->state().subtitleEffectsSimplified);

    // Two quick toggles: the second starts from what the first left.
    const std::size_t second = backend->sets.size();
    // No `settle()` between the two calls, so the second choice arrives while the first is still
    // under way.
    choose(UserChoice::off);
    choose(UserChoice::on);
    settle();
    const QStringList both = writesSince(second);
    const qsizetype back = both.indexOf("sub-ass-override=yes");
    // `indexOf` gives -1 when the write is missing, and -1 would pass the less-than check below,
    // so this has to stop the test first.
    ASSERT_GE(back, 0) << both.join(u' ').toStdString();
    // The default goes back before the final strip, and nothing is written after that strip: the
    // two changes ran one after the other and the later choice won.
    EXPECT_EQ(both.lastIndexOf("sub-ass-override=strip"), both.size() - 1);
    EXPECT_LT(back, both.lastIndexOf("sub-ass-override=strip"));

    const QStringList outcomes = logLines(QStringLiteral("playing file: "));
    // One outcome for the first choice and one for each of the two quick toggles. The assert
    // guards the indexing that follows.
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_TRUE(outcomes[0].endsWith("playing file: effects simplified"));
    EXPECT_TRUE(outcomes[1].endsWith("playing file: engine default back"));
    EXPECT_TRUE(outcomes[2].endsWith("playing file: effects simplified"));
    EXPECT_TRUE(session->state().subtitleEffectsSimplified);

    // The same decision again writes nothing and logs its decision no second time.
    const int decisions = logLines(QStringLiteral("full ASS effects: ")).size();
    // Both counts are compared with their values just before the call, because the log and the
    // write list still hold everything from the steps above.
    const std::size_t again = backend->sets.size();
    choose(UserChoice::on);
    settle();
    EXPECT_EQ(backend->sets.size(), again);
    EXPECT_EQ(logLines(QStringLiteral("full ASS effects: ")).size(), decisions);
}

TEST_F(SessionSubtitleOpsTest, ARefusedOverrideLeavesTheEffectsAsTheyWere) {
    // Only this property is refused. The filter writes that come before it succeed, which is why
    // there is something to undo.
    backend->codes[QStringLiteral("sub-ass-override")] = -5;
    choose(UserChoice::on);
    settle();
    EXPECT_EQ(logLines(QStringLiteral("mpv refused sub-ass-override: simplify on not in force"))
                  .size(),
              1);
    // The state tells what is in force in the engine, not what the user chose, so a refused change
    // must leave it false.
    EXPECT_FALSE(session->state().subtitleEffectsSimplified);
    EXPECT_EQ(backend->lastSet(QStringLiteral("sub-filter-regex-enable")), "no")
        << "the filter it had switched on goes off again";
}

TEST_F(SessionSubtitleOpsTest, TheTrackFontFollowsTheSelectionAndItsScript) {
    subtitles->fonts = cjkFonts();
    const std::size_t from = backend->sets.size();
    session->useSubtitleFontFor(QStringLiteral("2"), true, QStringLiteral("ko"),
                                QStringLiteral("Korean"));
    settle();
    const QStringList writes = writesSince(from);
    // Exactly two writes, family before size. The assert also keeps the two index reads below in
    // range.
    ASSERT_EQ(writes.size(), 2) << writes.join(u' ').toStdString();
    EXPECT_EQ(writes[0], "sub-font=" + kKr);
    EXPECT_TRUE(writes[1].startsWith("sub-font-size="));
    // The Korean family was picked from `familiesPerScript`; the default family would have been
    // the Chinese one.
    EXPECT_EQ(session->currentSubtitleFont(), kKr);
    EXPECT_EQ(logLines(QStringLiteral("sub-font=\"Noto Sans CJK KR\" sub-font-size=\"")).size(), 1);
    EXPECT_EQ(logLines(QStringLiteral(" for ko / Korean")).size(), 1);
    EXPECT_EQ(subtitles->disturbances, 1);

    // The same track again: nothing written, the monitor left alone; another id disturbs it.
    session->useSubtitleFontFor(QStringLiteral("2"), true, QStringLiteral("ko"),
                                QStringLiteral("Korean"));
    settle();
    // Still the two writes of the first call. Counting from `from` shows that repeating the
    // selection added none.
    EXPECT_EQ(backend->sets.size(), from + 2);
    EXPECT_EQ(subtitles->disturbances, 1);
    session->useSubtitleFontFor(QStringLiteral("3"), true, QStringLiteral("ko"),
                                QStringLiteral("Korean"));
    // Language and title are unchanged, so the new id alone counts as a disturbance. It is checked
    // without `settle()`, which means the count has to rise within the call itself.
    EXPECT_EQ(subtitles->disturbances, 2);
    session->noteSubtitleOff();
    session->noteSubtitleOff();
    EXPECT_EQ(subtitles->disturbances, 3) << "off once a track was on, then nothing to disturb";

    // Without the texture subtitles no font is written.
    subtitles->fonts.reset();
    const std::size_t none = backend->sets.size();
    // A new id and a language with another family than the Korean one in force, so a write would
    // be due if the setup were still there.
    session->useSubtitleFontFor(QStringLiteral("4"), true, QStringLiteral("zh"), std::nullopt);
    settle();
    EXPECT_EQ(backend->sets.size(), none);
}

TEST_F(SessionSubtitleOpsTest, ALineTheFontCannotShowSendsTheTrackToTheOverlayOnce) {
    subtitles->fonts = cjkFonts();
    const std::optional<QString> zh = QStringLiteral("zh");
    session->useSubtitleFontFor(QStringLiteral("2"), true, zh, QStringLiteral("Chinese"));
    settle();
    // Taken before any uncovered line, so that the refusal further down can be put down to the
    // line and not to the language or codec.
    EXPECT_TRUE(session->canRenderNatively(QStringLiteral("subrip"), false, zh,
                                           QStringLiteral("Chinese")));
    // All four characters lie in 4E00-9FFF, so this line must not move the track.
    engine->subtitle(QStringLiteral("中文字幕"));
    settle();
    EXPECT_EQ(capabilityChanges, 0);
    // Two uncovered lines arrive before the queue runs. They must still give a single log line and
    // a single capability change.
    engine->subtitle(QStringLiteral("Ελληνικά"));
    engine->subtitle(QStringLiteral("Ελληνικά again"));
    settle();
    EXPECT_EQ(logLines(QStringLiteral("zh / Chinese has characters mpv's font lacks: the Tessel "
                                      "overlay draws it"))
                  .size(),
              1);
    EXPECT_EQ(capabilityChanges, 1);
    // The same question that was answered with true above; only the lines shown in between have
    // changed.
    EXPECT_FALSE(session->canRenderNatively(QStringLiteral("subrip"), false, zh,
                                            QStringLiteral("Chinese")));
    // Same codec and language but another title: the hand-over holds for the one track and does
    // not spread to the language.
    EXPECT_TRUE(session->canRenderNatively(QStringLiteral("subrip"), false, zh,
                                           QStringLiteral("Other")));
    // A script the fonts do not cover at all never goes to libass.
    EXPECT_FALSE(session->canRenderNatively(QStringLiteral("subrip"), false,
                                            QStringLiteral("th"), std::nullopt));
    // A bitmap track brings its own pictures and needs no font, so the uncovered Thai script does
    // not matter here.
    EXPECT_TRUE(session->canRenderNatively(QStringLiteral("hdmv_pgs_subtitle"), true,
                                           QStringLiteral("th"), std::nullopt));

    // A new file starts the media over.
    openNow(QStringLiteral("file:///next.mkv"));
    // Language and title match the track that was handed over, so a true answer here shows that
    // the mark went with the old file.
    EXPECT_TRUE(session->canRenderNatively(QStringLiteral("subrip"), false, zh,
                                           QStringLiteral("Chinese")));
}

TEST_F(SessionSubtitleOpsTest, AGlyphFailureOfTheCurrentTextTrackHandsItOverOnce) {
    subtitles->fonts = cjkFonts();
    openNow(QStringLiteral("file:///clip.mkv"));
    const int count = channel->startFileCount();
    // Builds a failure stamped with a file start and a track id. Every failure in this test
    // carries the same file stamp, so the `sid` is all that tells them apart.
    const auto failure = [count](const char* sid) {
        return StampedGlyphFailure{
            LibassGlyphFailure{0x10FFFD, QStringLiteral("failed to find any fallback with glyph")},
            count + 1, QString::fromUtf8(sid)};
    };
    const QString handedOver = QStringLiteral("text to overlay (font_miss): ja / Signs — U+10FFFD");

    channel->deliverGlyphFailure(failure("2"));
    // The queue has to run before the empty log means anything; without it the line could simply
    // be late.
    settle();
    EXPECT_TRUE(logLines(handedOver).isEmpty()) << "no current track yet";

    session->useSubtitleFontFor(QStringLiteral("2"), true, QStringLiteral("ja"),
                                QStringLiteral("Signs"));
    // Track 5 is not the one selected and must be ignored. The first failure for track 2 hands the
    // track over and the second finds that already done, so one line remains from three
    // deliveries.
    channel->deliverGlyphFailure(failure("5"));
    channel->deliverGlyphFailure(failure("2"));
    channel->deliverGlyphFailure(failure("2"));
    settle();
    const QStringList lines = logLines(handedOver);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("; the Tessel overlay draws it for this media"));
    EXPECT_EQ(capabilityChanges, 1);
    EXPECT_FALSE(session->canRenderNatively(QStringLiteral("ass"), false, QStringLiteral("ja"),
                                            QStringLiteral("Signs")));
}

TEST_F(SessionSubtitleOpsTest, VisibilityAndTheAssHeaderGoThroughTheEngine) {
    // The switch goes out as "no" or "yes", and the session keeps the value asked for, so it can
    // be read back without asking the engine.
    runTask(session->setSubtitleVisibility(false));
    EXPECT_EQ(backend->lastSet(QStringLiteral("sub-visibility")), "no");
    EXPECT_EQ(session->subtitleVisibility(), false);
    runTask(session->setSubtitleVisibility(true));
    EXPECT_EQ(backend->lastSet(QStringLiteral("sub-visibility")), "yes");

    const QString header = QStringLiteral("[Script Info]\nPlayResX: 640");
    const struct {
        const char* sid;
        QString extradata;
        // A header comes back only when the selected `sid` is the track asked for, here 3, and the
        // text is not empty. " 3 " shows that spaces around the id are ignored; "4" and "no" give
        // nothing even though a header is there.
        std::optional<QString> read;
    } rows[] = {
        {" 3 ", header, header},
        {"3", QString(), std::nullopt},
        {"4", header, std::nullopt},
        {"no", header, std::nullopt},
    };
    for (const auto& row : rows) {
        // Both values are changed before the read, since the answer function looks them up in
        // `values` when it is called.
        values[QStringLiteral("sid")] = QString::fromUtf8(row.sid);
        values[QStringLiteral("sub-ass-extradata")] = row.extradata;
        EXPECT_EQ(runTask(session->readSubtitleAssHeader(QStringLiteral("3"))), row.read)
            << row.sid;
    }
    // Takes the answer function away altogether. The read must then end with no header instead of
    // passing on the last one.
    backend->answer = {};
    EXPECT_EQ(runTask(session->readSubtitleAssHeader(QStringLiteral("3"))), std::nullopt);
}

} // namespace
} // namespace kestro::test

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

class SessionTextureReportTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        start();
    }
    // A null pointer stands for "no value". The check is needed because
    // `QString::fromUtf8(nullptr)` gives an empty string inside a filled optional, which is
    // another case than a missing one; the id "no" is a third.
    QString hud(const char* codec, bool native, const char* id) const {
        return session->subtitleRendererHudLine(
            codec ? std::optional<QString>(QString::fromUtf8(codec)) : std::nullopt, native,
            id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt);
    }
    TextureSubtitleReport report(const char* codec, bool native, const char* id) const {
        return session->textureSubtitleReport(
            codec ? std::optional<QString>(QString::fromUtf8(codec)) : std::nullopt, native,
            id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt);
    }
};

TEST_F(SessionTextureReportTest, TheHudLineFollowsTheCanvasAndTheTrack) {
    // Capability is tested before the track: while `capable` is false the line is empty, and once
    // it is true the id "no" gives "none".
    EXPECT_EQ(hud(nullptr, false, nullptr), "") << "no subtitle where T1 cannot run: no line";
    subtitles->facts.capable = true;
    EXPECT_EQ(hud(nullptr, false, "no"), "none");

    // A bitmap track the engine draws: at the source's size until the canvas is confirmed.
    const CanvasPixels canvas{1280, 960};
    subtitles->facts.wanted = canvas;
    // The first two values are printed in milliseconds with one decimal: 4200 and 9000 us become
    // "4.2/9.0ms".
    subtitles->facts.timing = RenderTiming{4200us, 9000us, 30, 30};
    EXPECT_EQ(hud("hdmv_pgs_subtitle", true, "3"), "mpv_source · 4.2/9.0ms");
    subtitles->facts.on = true;
    subtitles->facts.confirmed = true;
    // The size reads rendered/wanted. 960x720 is three quarters of 1280x960 on each side.
    subtitles->facts.rendered = CanvasPixels{960, 720};
    EXPECT_EQ(hud("hdmv_pgs_subtitle", true, "3"), "mpv_canvas 960x720/1280x960 · 4.2/9.0ms");

    // A text track names the font: the one written, else the setup's default.
    subtitles->facts.level = SubtitleDegradeLevel::canvas075;
    // This becomes the "↓1" behind the level name.
    subtitles->facts.steps = 1;
    subtitles->fonts = cjkFonts();
    // No `sub-font` was written in this test, so the name is `defaultFamily` from the setup.
    EXPECT_EQ(hud("subrip", true, "2"),
              "mpv_canvas 960x720/1280x960 · Noto Sans CJK SC · 4.2/9.0ms · canvas_075 ↓1");
    EXPECT_EQ(hud("subrip", false, "2"), "tessel 960x720/1280x960 · 4.2/9.0ms · canvas_075 ↓1")
        << "the overlay: no font";

    // Not sampling: no figures.
    subtitles->facts.wanted.reset();
    // The drop rate has no place in the line; with `wanted` gone, neither the second size nor the
    // timing is shown.
    subtitles->facts.dropRate = 0.2;
    EXPECT_EQ(hud("hdmv_pgs_subtitle", true, "3"), "mpv_canvas 960x720 · canvas_075 ↓1");
    // A step that is waiting brings the timing back even though `wanted` is still empty.
    subtitles->facts.pendingStep = true;
    EXPECT_EQ(hud("hdmv_pgs_subtitle", true, "3"), "mpv_canvas 960x720 · 4.2/9.0ms · canvas_075 ↓1");
}

TEST_F(SessionTextureReportTest, TheReportCarriesAConfirmedCanvasOnly) {
    subtitles->facts.capable = true;
    subtitles->facts.on = true;
    subtitles->facts.wanted = CanvasPixels{1280, 960};
    subtitles->facts.level = SubtitleDegradeLevel::canvas075;
    // The renderer is still the source-size one and both sides are 0 although a canvas is wanted.
    // The level is reported all the same, and without a timing there is no p95.
    EXPECT_EQ(report("subrip", true, "2"),
              (TextureSubtitleReport{SubtitleRendererKind::mpvSource, SubtitleTrackKind::text, 0,
                                     0, std::nullopt, SubtitleDegradeLevel::canvas075}))
        << "set but not confirmed: no size";
    subtitles->facts.confirmed = true;
    subtitles->facts.timing = RenderTiming{4000us, 9000us, 30, 30};
    // No rendered size is set in this test, so the report gives the wanted one. The p95 is the
    // second figure of the timing, 9000 us.
    EXPECT_EQ(report("ass", true, "2").toString(),
              "TextureSubtitleReport(mpv_canvas, ass, 1280x960, p95 9000us, canvas_075)");

    // The user turned T1 off: the driver is not on, and the level is none.
    subtitles->facts = {};
    subtitles->facts.capable = true;
    subtitles->facts.level = SubtitleDegradeLevel::sourceSize;
    // The facts still hold `sourceSize`, but `on` is false after the reset, so the level is hidden
    // from the report.
    EXPECT_EQ(report("subrip", false, "2").degrade, SubtitleDegradeLevel::none);
    EXPECT_EQ(report("subrip", false, "2").renderer, SubtitleRendererKind::tessel);
    EXPECT_EQ(report(nullptr, false, nullptr).trackKind, SubtitleTrackKind::none);
}

} // namespace
} // namespace kestro::test
