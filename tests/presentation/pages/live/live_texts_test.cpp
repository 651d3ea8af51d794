/*
 * Checks the texts the live page shows about its lines: switch notices, reconnect messages, line
 * labels and statistics rows, in English and Chinese. Inputs are built by hand as failover
 * decisions, retry waits, penalties and snapshots, so no player, window or network takes part. The
 * locale is process-wide state that the text functions read when called, so it must be set before
 * a text is built, and the fixture puts it back to English after each test. Rows are compared in
 * their printed form, which covers label, value and warning mark in one string.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "domain/live/live_failover_text.h"
#include "presentation/pages/live/live_stats_rows.h"
#include "support/qstring_printing.h"

using namespace kestro;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class LiveTextsTest : public ::testing::Test {
protected:
    // The locale lives in a singleton shared by the whole test binary; without this reset a test
    // ending in Chinese would change the texts of those that follow.
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    static void use(AppLocale locale) { LocaleSettings::instance().setLocale(locale); }
};

LiveAttempt attemptOn(int line) {
    return {7, line, QStringLiteral("http://x/"), false};
}

// Answers no label for whichever index is asked, which forces the numbered fallback in the running
// locale.
const auto kUnlabelled = [](int i) { return liveLineLabel(std::nullopt, i); };

TEST_F(LiveTextsTest, NoticesInBothLanguages) {
    const auto labelled = [](int i) {
        return liveLineLabel(i == 1 ? std::optional<QString>(QStringLiteral("HD")) : std::nullopt,
                             i);
    };
    struct Case {
        AppLocale locale;
        LiveEvent decision;
        LineLabelOf labels;
        std::optional<QString> expected;
    };
    // A switch names the line it goes to and words the reason for leaving the old one.
    // StayOnLine{false} and FirstFrame{true} expect nullopt, meaning no notice, which is distinct
    // from an empty text.
    const std::vector<Case> cases = {
        {AppLocale::en, SwitchLine{attemptOn(2), SwitchReason::stalling, 0}, kUnlabelled,
         "Switched to Line 3: the previous line kept stalling"},
        {AppLocale::zh, SwitchLine{attemptOn(2), SwitchReason::stalling, 0}, kUnlabelled,
         QString::fromUtf16(u"已切换到 线路 3：上一线路频繁卡顿")},
        {AppLocale::en, SwitchLine{attemptOn(1), SwitchReason::backToBetter, 0}, labelled,
         QString::fromUtf16(u"Other lines were worse — back to HD")},
        {AppLocale::zh, SwitchLine{attemptOn(1), SwitchReason::backToBetter, 0}, labelled,
         QString::fromUtf16(u"其他线路更卡，回到 HD")},
        {AppLocale::en, SwitchLine{attemptOn(0), SwitchReason::dropped, 1}, kUnlabelled,
         "Switched to Line 1: the previous line kept dropping"},
        {AppLocale::zh, SwitchLine{attemptOn(0), SwitchReason::dropped, 1}, kUnlabelled,
         QString::fromUtf16(u"已切换到 线路 1：上一线路反复中断")},
        {AppLocale::zh, SwitchLine{attemptOn(0), SwitchReason::undecodable, 1}, kUnlabelled,
         QString::fromUtf16(u"已切换到 线路 1：上一线路的画面无法解码")},
        {AppLocale::en, SwitchLine{attemptOn(0), SwitchReason::unreachable, 1}, kUnlabelled,
         "Switched to Line 1: the previous line could not connect"},
        {AppLocale::en, StayOnLine{true}, labelled,
         QString::fromUtf16(u"Other lines are no better — staying on HD")},
        {AppLocale::zh, StayOnLine{true}, labelled,
         QString::fromUtf16(u"其他线路也不理想，保持 HD")},
        {AppLocale::en, StayOnLine{false}, labelled, std::nullopt},
        {AppLocale::en, FirstFrame{true}, labelled, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the decision in a failure message, as the cases share one assertion.
        SCOPED_TRACE(toString(c.decision).toStdString());
        use(c.locale);
        EXPECT_EQ(liveFailoverNotice(c.decision, 1, c.labels), c.expected);
    }
}

TEST_F(LiveTextsTest, WaitsAndLabels) {
    // No wait gives an empty text. A line that has played reads the same during a backoff as
    // during a reopen in place; the other wording belongs to backoffDead, which leaves the line's
    // label out.
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::none), "");
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::inPlace),
              QString::fromUtf16(u"Reconnecting HD…"));
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::backoffPlayed),
              QString::fromUtf16(u"Reconnecting HD…"));
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::backoffDead),
              QString::fromUtf16(u"Can't connect yet, retrying…"));
    EXPECT_EQ(liveLineLabel(QString(), 4), "") << "an empty label is kept";
    EXPECT_EQ(liveLineLabel(std::nullopt, 4), "Line 5");
    EXPECT_EQ(label(*lineStatusOf(PenaltyKind::poor)), "Stalling");
    use(AppLocale::zh);
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::inPlace), QString::fromUtf16(u"正在重连 HD…"));
    EXPECT_EQ(liveReconnectText("HD", LiveRetryWait::backoffDead),
              QString::fromUtf16(u"暂时连不上，正在重试…"));
    EXPECT_EQ(label(LineStatusView::unreachable), QString::fromUtf16(u"连不上"));
    EXPECT_EQ(label(LineStatusView::stalling), QString::fromUtf16(u"卡顿"));
    EXPECT_EQ(label(LineStatusView::dropped), QString::fromUtf16(u"中断"));
    EXPECT_EQ(lineStatusOf(std::optional<PenaltyView>()), std::nullopt);
}

// A valid starting state for the statistics: the first of three lines, playing, with automatic
// switching after 5 s. Tests override the fields they examine.
LiveHudSnapshot tunedSnapshot() {
    LiveHudSnapshot s;
    s.lineIndex = 0;
    s.lineCount = 3;
    s.host = QStringLiteral("tv.example:8080");
    s.sample = QoeSample{seconds(40), milliseconds(2'000), 2};
    s.window = seconds(60);
    s.autoSwitchSeconds = 5;
    s.maxReopens = 2;
    s.phase = AttemptPhase::playing;
    return s;
}

QStringList rowTexts(const std::vector<HudRow>& rows) {
    QStringList texts;
    for (const HudRow& row : rows)
        texts << row.toString();
    return texts;
}

TEST_F(LiveTextsTest, StatsRows) {
    const auto labels = [](int i) -> std::optional<QString> {
        return i == 0 ? std::optional<QString>(QStringLiteral("HD")) : std::nullopt;
    };
    EXPECT_TRUE(liveStatsRows(LiveHudSnapshot{}, labels).empty()) << "nothing tuned, no rows";

    LiveHudSnapshot s = tunedSnapshot();
    // 4.9999 s stalled in 100 s is 4.9999 %, shown as 4 % without a warning: the figure is cut,
    // not rounded. The span shown is 60 s because the 100 s sample exceeds the window.
    s.sample = QoeSample{seconds(100), std::chrono::microseconds(4'999'900), 3}; // ratio 0.049999
    // Remaining time rounds up to whole minutes: 61 s reads 2m and 400 ms reads 1m, so a cooling
    // line never shows zero here.
    s.cooling = {{1, PenaltyKind::dropped, seconds(61)},
                 {2, PenaltyKind::unreachable, milliseconds(400)}};
    EXPECT_EQ(
        rowTexts(liveStatsRows(s, labels)),
        (QStringList{
            QString::fromUtf16(u"HudRow(Line: 1/3 · HD)"), "HudRow(Host: tv.example:8080)",
            QString::fromUtf16(u"HudRow(Stalls: 3 · 4% / 60s)"),
            QString::fromUtf16(u"HudRow(Failover: Auto · 5s)"),
            QString::fromUtf16(u"HudRow(Cooling: Line 2 Dropped 2m · Line 3 Unreachable 1m)")}));

    // 2 s in 40 s is exactly 5 %, which is enough for the warning. The span is now 40 s, as the
    // sample is shorter than the 60 s window.
    s.sample = QoeSample{seconds(40), seconds(2), 3}; // ratio 0.05
    // Zero seconds reads "Off" even though manual is set as well; the manual wording appears below
    // once the seconds are back at 5.
    s.autoSwitchSeconds = 0;
    s.manual = true;
    s.reopenCount = 1;
    s.host.reset();
    // Exactly 60 s stays at 1m, the other side of the rounding step from the 61 s above.
    s.cooling = {{2, PenaltyKind::dropped, seconds(60)}};
    EXPECT_EQ(rowTexts(liveStatsRows(s, labels)),
              (QStringList{QString::fromUtf16(u"HudRow(Line: 1/3 · HD)"),
                           QString::fromUtf16(u"HudRow(Stalls: 3 · 5% / 40s, warn)"),
                           QString::fromUtf16(u"HudRow(Failover: Off · retry 1/2)"),
                           QString::fromUtf16(u"HudRow(Cooling: Line 3 Dropped 1m)")}));

    use(AppLocale::zh);
    s.autoSwitchSeconds = 5;
    EXPECT_EQ(rowTexts(liveStatsRows(s, labels)),
              (QStringList{QString::fromUtf16(u"HudRow(线路: 1/3 · HD)"),
                           QString::fromUtf16(u"HudRow(卡顿: 3 次 · 5% / 40 秒, warn)"),
                           QString::fromUtf16(u"HudRow(换线: 手动锁定 · 重连 1/2)"),
                           QString::fromUtf16(u"HudRow(冷却中: 线路 3 中断 1 分)")}));
    s.manual = false;
    // Index 2 is the failover row because the host was reset and its row is gone; with a host it
    // would be index 3.
    EXPECT_EQ(liveStatsRows(s, labels)[2].value, QString::fromUtf16(u"自动 · 5 秒 · 重连 1/2"));
}

} // namespace
