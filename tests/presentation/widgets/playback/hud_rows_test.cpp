/*
 * Checks the texts behind rows of the playback HUD: the length cap, the bitrate and input rate
 * figures, the frozen-rate tracker, and the TLS and undecodable-picture rows. The functions under
 * test take plain values and return text or an optional row, so no player or timer is needed. What
 * the tests share is the process-wide locale, which the row builders consult when they are called;
 * the fixture therefore puts it to English around every test.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"
#include "presentation/widgets/playback/playback_tls_hud.h"
#include "presentation/widgets/playback/video_undecodable_notice.h"

using namespace kestro;

namespace {

class HudRowsTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Two tests below end with the locale at Chinese; without this reset, tests elsewhere in the
    // same process would inherit it.
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

// "ab ab ab …" cut to `units`.
QString shortWords(int units) {
    // Appends whole "ab " groups until there are enough units, then trims, so the result can end
    // inside a word: for 85 the loop stops at 29 groups (87 units) and the cut leaves 28 groups
    // plus a lone "a".
    QString text;
    while (text.size() < units)
        text += QStringLiteral("ab ");
    return text.left(units);
}

} // namespace

TEST_F(HudRowsTest, CapKeepsShortValuesAndCutsLongOnesAtAWordOrAtUnit83) {
    // 84 units is the longest value that passes unchanged; the ellipsis counts towards that limit,
    // which leaves 83 units for text once a value is cut.
    const QString exactly84(84, QLatin1Char('x'));
    EXPECT_EQ(capHudValue(exactly84), exactly84);
    EXPECT_EQ(capHudValue(QString()), QString());

    const QString words = shortWords(85); // "ab ab ... a"
    const QString cut = capHudValue(words);
    EXPECT_LE(cut.size(), 84);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026")));
    // Whole words only: 27 "ab" words joined make 80 units, a 28th would be 83 + "…" = 84.
    EXPECT_EQ(cut, QStringList(28, QStringLiteral("ab")).join(QLatin1Char(' ')) +
                       QStringLiteral("\u2026"));

    // With no space to cut at, the text is cut at 83 units instead of being dropped whole.
    const QString noSpaces(200, QLatin1Char('y'));
    EXPECT_EQ(capHudValue(noSpaces), QString(83, QLatin1Char('y')) + QStringLiteral("\u2026"));

    // Leading spaces add nothing; the first word counts from its own start.
    EXPECT_EQ(capHudValue(QStringLiteral("   ") + shortWords(90)).left(2), QStringLiteral("ab"));

    // A pair whose high half is unit 83 is not split: the cut comes one unit earlier.
    QString surrogate = QString(82, QLatin1Char('z')) + QString::fromUcs4(U"\U0001F600") +
                        QString(20, QLatin1Char('z'));
    // Guards the test's own input: the emoji takes units 82 and 83 counted from zero, so a cut
    // after 83 units would keep only its high half.
    ASSERT_TRUE(surrogate.at(82).isHighSurrogate());
    EXPECT_EQ(capHudValue(surrogate), QString(82, QLatin1Char('z')) + QStringLiteral("\u2026"));
    // One unit earlier, the pair ends at unit 83 and stays whole.
    const QString earlier = QString(81, QLatin1Char('z')) + QString::fromUcs4(U"\U0001F600") +
                            QString(20, QLatin1Char('z'));
    EXPECT_EQ(capHudValue(earlier), earlier.left(83) + QStringLiteral("\u2026"));
}

// The bitrate is read as bits per second and the input rate as bytes per second, hence the factor
// of 8 between the columns: 4300000 gives 4.3 Mbps and 34.4 Mbps. The unit is chosen before
// rounding, so 999999 stays in kbps and reads 1000 kbps. Zero is no bitrate but is a valid input
// rate, since a stalled download is worth showing. Negative, non-numeric and non-finite texts give
// an empty string, and so does 1e400, which is too large for a double.
TEST_F(HudRowsTest, BitrateAndInputRateTexts) {
    struct Case {
        QString in;
        QString bitrate;
        QString inputRate;
    };
    const Case cases[] = {
        {"4300000", "4.3 Mbps", "34.4 Mbps"},
        {"850400", "850 kbps", "6.8 Mbps"},
        {"999999", "1000 kbps", "8.0 Mbps"},
        {"1000000", "1.0 Mbps", "8.0 Mbps"},
        {"125000", "125 kbps", "1.0 Mbps"},
        {"499", "0 kbps", "4 kbps"},
        {"0", "", "0 kbps"},
        {"-5", "", ""},
        {"abc", "", ""},
        {"", "", ""},
        {"inf", "", ""},
        {"nan", "", ""},
        {"1e400", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatHudBitrate(c.in), c.bitrate) << c.in.toStdString();
        EXPECT_EQ(formatHudInputRate(c.in), c.inputRate) << c.in.toStdString();
    }
}

TEST_F(HudRowsTest, TheInputRateFreezesOnTheThirdEqualReadingWhileBuffering) {
    HudInputRateTracker tracker;
    // A tracker with no readings is not frozen, even while buffering.
    EXPECT_FALSE(tracker.isFrozen(true));
    tracker.observe(QStringLiteral("1000"));
    tracker.observe(QStringLiteral("1000"));
    EXPECT_FALSE(tracker.isFrozen(true));
    tracker.observe(QStringLiteral("1000"));
    EXPECT_TRUE(tracker.isFrozen(true));
    // Buffering is passed in at the question and not stored, so the same three readings count as
    // frozen or not depending on the argument.
    EXPECT_FALSE(tracker.isFrozen(false));
    tracker.observe(QStringLiteral("2000"));
    EXPECT_FALSE(tracker.isFrozen(true));

    // Empty readings mean the engine gave no figure; however many arrive in a row, they do not add
    // up to a frozen rate.
    HudInputRateTracker empty;
    for (int i = 0; i < 4; ++i)
        empty.observe(QString());
    EXPECT_FALSE(empty.isFrozen(true));
}

TEST_F(HudRowsTest, RowsCompareByAllFieldsAndPrintTheirWarn) {
    EXPECT_EQ((HudRow{"A", "b", false}), (HudRow{"A", "b", false}));
    EXPECT_NE((HudRow{"A", "b", false}), (HudRow{"A", "b", true}));
    EXPECT_EQ((HudRow{"TLS", "x", false}).toString(), "HudRow(TLS: x)");
    EXPECT_EQ((HudRow{"TLS", "x", true}).toString(), "HudRow(TLS: x, warn)");
}

TEST_F(HudRowsTest, TheTlsRowOfEveryMode) {
    // Without a decision there is no row at all, which differs from the "Not applicable" row that
    // a decision can give.
    EXPECT_EQ(playbackTlsHudRow(std::nullopt), std::nullopt);
    struct Case {
        PlaybackTlsMode mode;
        QString en;
        QString zh;
        bool warn;
    };
    const Case cases[] = {
        {PlaybackTlsMode::verified, "Certificate verified", "证书已验证", false},
        {PlaybackTlsMode::unverifiedPolicy, "Not verified (this source type)", "未验证（此类来源）",
         true},
        {PlaybackTlsMode::unverifiedUserOptOut, "Not verified (turned off in source settings)",
         "未验证（已在来源设置中关闭）", true},
        {PlaybackTlsMode::unverifiedPlatformPending, "Certificate verified (system trust store)",
         "证书已验证（系统信任库）", false},
        {PlaybackTlsMode::degradedBundleRejected, "Certificate verified (system trust store)",
         "证书已验证（系统信任库）", false},
        {PlaybackTlsMode::unencryptedHttp, "Not encrypted (http)", "未加密（http）", true},
        {PlaybackTlsMode::notApplicable, "Not applicable", "不适用", false},
    };
    for (const Case& c : cases) {
        PlaybackTlsDecision decision;
        decision.mode = c.mode;
        // The same decision is asked for in both languages, so the text has to be looked up at the
        // call. The "TLS" label and the warn flag stay the same across the switch.
        LocaleSettings::instance().setLocale(AppLocale::en);
        EXPECT_EQ(playbackTlsHudRow(decision), (HudRow{"TLS", c.en, c.warn})) << toString(c.mode).toStdString();
        LocaleSettings::instance().setLocale(AppLocale::zh);
        EXPECT_EQ(playbackTlsHudRow(decision), (HudRow{"TLS", c.zh, c.warn})) << toString(c.mode).toStdString();
    }
}

TEST_F(HudRowsTest, TheUndecodableRowNamesTheFormatWhenKnown) {
    EXPECT_EQ(videoUndecodableHudRow(std::nullopt), std::nullopt);
    EXPECT_EQ(videoUndecodableHudRow(VideoUndecodable{"hevc", 10, false}),
              (HudRow{"Picture", "Can't decode (H.265 / HEVC, 10-bit): sound only", true}));
    // An empty codec with no bit depth drops the whole bracket, not just its contents. The last
    // field is true here and false in the Chinese case below, and both give the plain sentence.
    EXPECT_EQ(videoUndecodableHudRow(VideoUndecodable{"", std::nullopt, true}),
              (HudRow{"Picture", "Can't decode: sound only", true}));
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(videoUndecodableHudRow(VideoUndecodable{"", std::nullopt, false}),
              (HudRow{"画面", "无法解码，只有声音", true}));
}
