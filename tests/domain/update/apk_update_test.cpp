/*
 * Checks the texts shown for an app update: sizes, the progress line, the percentage and the
 * release notes. All are computed from plain values, without a download.
 */
#include <gtest/gtest.h>
#include <vector>

#include "core/localization/locale_settings.h"
#include "domain/update/apk_update.h"

namespace kestro {
namespace {

// Units step by 1024. Bytes have no decimal, other units have one below 100: 99.5 × 1024 gives
// "99.5 KB", while 150000 / 1024 = 146.48 gives "146 KB". GB is the largest unit, so bigger sizes
// keep counting in it.
TEST(ApkUpdateTest, FormatsSizesWithOneDecimalBelowAHundredUnits) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {0.5, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {99.5 * 1024, "99.5 KB"},
        {100 * 1024, "100 KB"},
        {150000, "146 KB"},
        {5.0 * 1024 * 1024, "5.0 MB"},
        {3.0 * 1024 * 1024 * 1024, "3.0 GB"},
        {2048.0 * 1024 * 1024 * 1024, "2048 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatUpdateBytes(c.bytes), QLatin1String(c.text));
    }
}

TEST(ApkUpdateTest, TheDetailLineShowsWhatIsKnown) {
    // The line contains translated words, so the language is fixed before comparing.
    LocaleSettings::instance().setLocale(AppLocale::en);
    const auto stateOf = [](std::int64_t received, std::int64_t total, double rate) {
        ApkUpdateState state;
        state.status = ApkUpdateStatus::downloading;
        state.receivedBytes = received;
        state.totalBytes = total;
        state.bytesPerSecond = rate;
        return state;
    };
    // Unknown parts are left out, and so is a rate of 1 B/s. Time left is (4096 − 1024) / 1000.4 ≈
    // 3 s; a complete transfer shows none.
    const struct {
        ApkUpdateState state;
        const char* line;
    } cases[] = {
        {stateOf(0, 0, 0), "Calculating…"},
        {stateOf(0, 2048, 0), "0 B / 2.0 KB"},
        {stateOf(1024, 0, 512), "1.0 KB · 512 B/s"},
        {stateOf(1024, 0, 1), "1.0 KB"},
        {stateOf(1024, 4096, 1000.4), "1.0 KB / 4.0 KB · 1000 B/s · 3 s left"},
        {stateOf(4096, 4096, 2000), "4.0 KB / 4.0 KB · 2.0 KB/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updateDownloadDetailLine(c.state), QString::fromUtf8(c.line));
    }
    ApkUpdateState half;
    half.downloadProgress = 0.999;
    // Cut off, not rounded: 99.9 % shows as 99, so 100 does not appear early.
    EXPECT_EQ(updateDownloadPercent(half), 99);
}

TEST(ApkUpdateTest, NotesFallBackToEnglishThenToNothing) {
    AndroidUpdateInfo info{.version = QStringLiteral("2.0"), .apkSize = 10, .releaseNotes = {{"en", "english"}, {"zh", "中文"}}};
    EXPECT_EQ(info.getLocalizedNotes("zh"), QStringLiteral("中文"));
    EXPECT_EQ(info.getLocalizedNotes("fr"), QStringLiteral("english"));
    info.releaseNotes.remove("en");
    EXPECT_EQ(info.getLocalizedNotes("fr"), QString());
}

} // namespace
} // namespace kestro
