// Whether the page may write the playhead as progress, and which position a media-server
// session report carries.
#include <gtest/gtest.h>

#include "domain/player/progress_write_guard.h"

namespace kestro {

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in kestro
// itself; inside the unnamed namespace below they would not be found and failures would lose the
// readable text.
void PrintTo(const ReportPosition& p, std::ostream* out) { *out << p.toString().toStdString(); }
void PrintTo(const KeepServerPosition& p, std::ostream* out) { *out << p.toString().toStdString(); }

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

TEST(ProgressWriteGuardTest, APlayheadIsWritableOnceConfirmedOrMovedAndNearTheResumeTarget) {
    struct Case {
        microseconds duration;
        bool confirmed;
        microseconds position;
        std::optional<microseconds> resumeTarget;
        bool writable;
    };
    // Any movement off zero stands in for confirmation, hence the 1us row. The resume gap is
    // inclusive: 600 - 597 is exactly 3 s and passes, while 596.9 s is 3.1 s short and fails even
    // though confirmed. Lying past the target is fine. A position beyond the duration (1200 s of 1
    // s) is accepted, but a zero duration refuses even a confirmed, moved playhead.
    const std::vector<Case> cases = {
        {3600s, false, 0s, std::nullopt, false},
        {3600s, true, 0s, std::nullopt, true},
        {3600s, false, 1us, std::nullopt, true},
        // No more than 3 s short of the resume target.
        {3600s, true, 597s, 600s, true},
        {3600s, true, 596900ms, 600s, false},
        {3600s, true, 590s, 600s, false},
        {3600s, true, 700s, 600s, true},
        {1s, false, 1200s, std::nullopt, true}, // the page does not know the duration
        {0s, true, 30s, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the message identifies them by position in microseconds:
        // 596900ms shows as 596900000us.
        EXPECT_EQ(isPlayheadWritable(c.duration, c.confirmed, c.position, c.resumeTarget),
                  c.writable)
            << c.position.count() << "us, confirmed " << c.confirmed;
    }
}

TEST(ProgressWriteGuardTest, TheReportTakesTheFirstPositionItCanTrust) {
    struct Case {
        const char* name;
        SessionReportFacts facts;
        SessionReportPosition expected;
    };
    // Fields left out of a row keep their defaults, and the expectations depend on that: a 40 s
    // reading is passed over because readingWritable stays false. That flag alone decides for the
    // reading, so 90 s wins in the first row although it is 510 s short of the target. The last
    // row shows lastTrusted beating even an exact server.
    const std::vector<Case> cases = {
        {"a writable reading",
         {.lastTrusted = 50s, .resumeTarget = 600s, .resumeTargetFromServer = true,
          .reading = 90s, .readingWritable = true},
         ReportPosition{90s, SessionReportSource::reading}},
        {"a server resume target not reached, even with a trusted playhead",
         {.lastTrusted = 50s, .resumeTarget = 600s, .resumeTargetFromServer = true,
          .reading = 40s},
         ReportPosition{600s, SessionReportSource::resumeTarget}},
        {"a local resume target does not count",
         {.lastTrusted = 50s, .resumeTarget = 600s, .reading = 40s},
         ReportPosition{50s, SessionReportSource::lastTrusted}},
        {"nothing known keeps the server's position", {.reading = 0s},
         KeepServerPosition{}},
        {"an exact server keeps its own", {.keepIsExact = true, .serverPosition = 300s},
         KeepServerPosition{}},
        {"an inexact server is told what it has", {.serverPosition = 300s},
         ReportPosition{300s, SessionReportSource::serverKnown}},
        {"the last trusted playhead", {.keepIsExact = true, .lastTrusted = 75s,
                                       .serverPosition = 300s},
         ReportPosition{75s, SessionReportSource::lastTrusted}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sessionReportPosition(c.facts), c.expected) << c.name;
}

TEST(ProgressWriteGuardTest, ReportsPrintWholeSecondsAndTheirSource) {
    // Fractions are cut, not rounded: 90.5 s prints as 90s and 59.999 s as 59s.
    EXPECT_EQ(toString(ReportPosition{90500ms, SessionReportSource::reading}),
              QStringLiteral("ReportPosition(90s, reading)"));
    EXPECT_EQ(toString(ReportPosition{59999ms, SessionReportSource::serverKnown}),
              QStringLiteral("ReportPosition(59s, serverKnown)"));
    EXPECT_EQ(toString(KeepServerPosition{}), QStringLiteral("KeepServerPosition()"));
    // Equality covers the source as well as the position; without that, the table above could not
    // tell which fact supplied a value.
    EXPECT_NE(SessionReportPosition(ReportPosition{90s, SessionReportSource::reading}),
              SessionReportPosition(ReportPosition{90s, SessionReportSource::lastTrusted}));
}

} // namespace
} // namespace kestro
