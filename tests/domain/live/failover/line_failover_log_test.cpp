/*
 * Pins the exact text of the failover log: quoted and clipped names, durations, lists of
 * penalties, and keywords padded to a fixed width.
 */
#include <gtest/gtest.h>

#include "domain/live/failover/line_failover_log.h"
#include "support/qstring_printing.h"

using namespace kestro;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

namespace Log = LineFailoverLog;

TEST(LineFailoverLog, QuotesNamesAndClipsTexts) {
    // Double quotes become single ones and a run of line breaks becomes one space, so a name can't
    // close its field early or split the log line.
    EXPECT_EQ(Log::quoted(QStringLiteral("The \"Best\"\r\n\nNews")), "\"The 'Best' News\"");
    // The limit is 200 characters: 201 are cut to 200 plus an ellipsis, while exactly 200 stay
    // whole.
    EXPECT_EQ(Log::clippedQuoted(QString(201, u'x')), u'"' + QString(200, u'x') + u'…' + u'"');
    EXPECT_EQ(Log::clippedQuoted(QString(200, u'x')), u'"' + QString(200, u'x') + u'"');
    EXPECT_EQ(Log::secs(seconds(12)), "12s");
    EXPECT_EQ(Log::secs(milliseconds(2'500)), "2.5s");
    // A name holding a placeholder is written as it stands.
    EXPECT_EQ(Log::config(QStringLiteral("%2 TV"), 5), "cfg    ch=\"%2 TV\" N=5");
}

TEST(LineFailoverLog, EntriesOfUnlistedLinesShowAQuestionMark) {
    // Index 0 is printed as 1, since the log counts lines from one. The commit line shows how long
    // each penalty lasts, the discard line leaves that out.
    const std::vector<Log::Entry> entries = {{0, PenaltyKind::unreachable, seconds(300)},
                                             {std::nullopt, PenaltyKind::dropped, seconds(60)}};
    EXPECT_EQ(Log::commit(QStringLiteral("News"), entries),
              "commit ch=\"News\" [1:unreachable 300s, ?:dropped 60s]");
    EXPECT_EQ(Log::discard(QStringLiteral("News"), entries, QStringLiteral("retune")),
              "discard ch=\"News\" [1:unreachable, ?:dropped] reason=retune");
}

TEST(LineFailoverLog, KeywordsLineUpInSevenColumns) {
    // 2.5 s stalled in 40 s observed is 0.0625, which the lines below print as 0.06.
    const QoeSample sample{seconds(40), milliseconds(2'500), 3};
    // The penalty ends at 100 s and the note is made at 50 s, hence "50s left"; its full length of
    // 60 s plays no part.
    const Penalty penalty{PenaltyKind::dropped, seconds(100), seconds(60), 1, std::nullopt};
    const QStringList lines = {
        Log::tune("A", "1/2", "h#abcdef", true, "manual", 5),
        Log::fail("A", "1/2", "hang", milliseconds(2'500), sample, 3),
        Log::switched("A", 0, "2/2", "dropped", Log::pickNote(true, false, penalty, seconds(50))),
        Log::stay("A", "2/2", sample, false, {{0, PenaltyKind::poor, seconds(90)}}),
        Log::backoff("A", seconds(3), 1, std::nullopt, "1/2", "order"),
    };
    EXPECT_EQ(lines,
              (QStringList{
                  "tune   ch=\"A\" line=1/2 host=h#abcdef manual=true start=manual N=5",
                  "fail   ch=\"A\" line=1/2 sig=hang played=2.5s stalls=3/60s ratio=0.06 attempt=3",
                  "act    ch=\"A\" switch 1→2/2 reason=dropped via=degraded(dropped, 50s left)",
                  "act    ch=\"A\" stay line=2/2 ratio=0.06 events=3 observed=40s "
                  "announce=false cooling=[1:poor 90s]",
                  "act    ch=\"A\" backoff delay=3s dead=1 start=1/2 via=order",
              }));
}

} // namespace
