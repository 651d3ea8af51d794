/*
 * Checks the texts that a series page derives from its entry point: the episode marker, the main
 * button, the badge, the offer to play from the start and the note on unfinished episodes. Small
 * builders make the episodes and entries, and the tables pair each with its expected English and
 * Chinese text. The labels read the process-wide language when they are called, so a test switches
 * the language first and then asks for the label. No window or database is involved.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/media/series_entry_labels.h"

namespace kestro::test {
namespace {

// Season and number are optional on their own, since the marker depends on which of them is there.
// The default title matters only when the number is missing.
MediaItem episode(QString id, std::optional<int> season, std::optional<int> number,
                  QString title = QStringLiteral("Pilot")) {
    MediaItem item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.seasonNumber = season;
    item.episodeNumber = number;
    return item;
}

// Leaves isStale and unfinishedBefore at their defaults; tests that need them set them on the
// result.
SeriesEntry entryOf(SeriesEntryMode mode, std::optional<MediaItem> target,
                    std::vector<MediaItem> episodes = {}) {
    SeriesEntry entry;
    entry.mode = mode;
    entry.episode = std::move(target);
    entry.episodes = std::move(episodes);
    return entry;
}

// Each case in English and then in Chinese; the tables go back to English afterwards.
class SeriesEntryLabelsTest : public ::testing::Test {
protected:
    // Runs even when a test stops early at a failed assertion, so Chinese can't leak into the next
    // test.
    ~SeriesEntryLabelsTest() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    void in(AppLocale locale) { LocaleSettings::instance().setLocale(locale); }
};

TEST_F(SeriesEntryLabelsTest, EpisodeMarkersAndPrimaryActions) {
    struct Case {
        std::optional<MediaItem> item;
        SeriesEntryMode mode;
        // In both arrays index 0 is English and index 1 Chinese, the same order the loop uses.
        const char* marker[2];
        const char* action[2];
    };
    // Season 1 or a missing season is left out of the marker, so season 1, episode 5 gives "E05"
    // while season 3, episode 12 gives "S03E12". Without an episode number the title stands in. If
    // the title is empty too, there is no marker, and the button falls back to plain "Play" even
    // in resume mode, so no separator is left dangling.
    const Case cases[] = {
        {episode("e", 1, 5), SeriesEntryMode::resume, {"E05", "第5集"},
         {"Continue · E05", "继续观看 · 第5集"}},
        {episode("e", std::nullopt, 7), SeriesEntryMode::nextUp, {"E07", "第7集"},
         {"Play · E07", "播放 · 第7集"}},
        {episode("e", 3, 12), SeriesEntryMode::complete, {"S03E12", "第3季 第12集"},
         {"Watch again · S03E12", "重新观看 · 第3季 第12集"}},
        {episode("e", 2, 1), SeriesEntryMode::start, {"S02E01", "第2季 第1集"},
         {"Play · S02E01", "播放 · 第2季 第1集"}},
        {episode("e", 1, std::nullopt, "Special"), SeriesEntryMode::resume, {"Special", "Special"},
         {"Continue · Special", "继续观看 · Special"}},
        {episode("e", 1, std::nullopt, ""), SeriesEntryMode::resume, {"", ""}, {"Play", "播放"}},
        {std::nullopt, SeriesEntryMode::resume, {"", ""}, {"Play", "播放"}},
    };
    for (const Case& c : cases) {
        for (const AppLocale locale : {AppLocale::en, AppLocale::zh}) {
            const int i = locale == AppLocale::en ? 0 : 1;
            SCOPED_TRACE(c.marker[0] + std::string(" in ") + toWire(locale).toStdString());
            in(locale);
            // The expected texts are UTF-8 bytes, so they are converted explicitly before the
            // comparison with a QString.
            EXPECT_EQ(SeriesEntryLabels::episodeMarker(c.item), QString::fromUtf8(c.marker[i]));
            EXPECT_EQ(SeriesEntryLabels::primaryAction(entryOf(c.mode, c.item)),
                      QString::fromUtf8(c.action[i]));
        }
    }
    in(AppLocale::en);
    // No entry at all gives the same fallback as an entry without a target.
    EXPECT_EQ(SeriesEntryLabels::primaryAction(std::nullopt), "Play");
}

TEST_F(SeriesEntryLabelsTest, BadgesPlayFromStartAndStaleNotes) {
    const MediaItem first = episode("e1", 1, 1);
    const MediaItem later = episode("e4", 1, 4);
    struct Case {
        const char* name;
        SeriesEntry entry;
        bool stale;
        // An empty optional means that no badge is expected, which is not the same as a badge with
        // empty text.
        std::optional<const char*> badge[2];
        bool playFromStart;
    };
    // Playing from the start needs a target and a list of episodes. It is offered when the target
    // isn't the first episode, as in "start on a later one", and in resume mode even on the first,
    // as in "dormant resume". Complete mode doesn't offer it, although its target is the later
    // episode. Staleness changes only the resume badge, and without a target there is no badge,
    // stale or not.
    const Case cases[] = {
        {"recent resume", entryOf(SeriesEntryMode::resume, later, {first, later}), false,
         {"CONTINUE", "继续观看"}, true},
        {"dormant resume", entryOf(SeriesEntryMode::resume, first, {first, later}), true,
         {"PICKED UP EARLIER", "此前看过"}, true},
        {"next up on the first", entryOf(SeriesEntryMode::nextUp, first, {first, later}), false,
         {"NEXT UP", "下一集"}, false},
        {"start on a later one", entryOf(SeriesEntryMode::start, later, {first, later}), false,
         {std::nullopt, std::nullopt}, true},
        {"complete", entryOf(SeriesEntryMode::complete, later, {first, later}), false,
         {std::nullopt, std::nullopt}, false},
        {"no episodes", entryOf(SeriesEntryMode::resume, later), false, {"CONTINUE", "继续观看"},
         false},
        {"no target", entryOf(SeriesEntryMode::resume, std::nullopt, {first}), true,
         {std::nullopt, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        // The table is const, so the flag is set on a copy.
        SeriesEntry entry = c.entry;
        entry.isStale = c.stale;
        for (const AppLocale locale : {AppLocale::en, AppLocale::zh}) {
            SCOPED_TRACE(c.name + std::string(" in ") + toWire(locale).toStdString());
            in(locale);
            const auto expected = c.badge[locale == AppLocale::en ? 0 : 1];
            EXPECT_EQ(SeriesEntryLabels::badge(entry),
                      expected ? std::optional(QString::fromUtf8(*expected)) : std::nullopt);
        }
        // Checked once per case, outside the language loop, because the answer is a bool and not a
        // text.
        EXPECT_EQ(SeriesEntryLabels::showsPlayFromStart(entry), c.playFromStart) << c.name;
    }

    SeriesEntry entry = entryOf(SeriesEntryMode::nextUp, later, {first, later});
    in(AppLocale::en);
    EXPECT_EQ(SeriesEntryLabels::staleNote(entry), std::nullopt);
    // The note depends on how many episodes are in this list: none gives no note, one the singular
    // sentence and two the plural with its number. The Chinese sentence has the same form for any
    // count, so only the number is checked there.
    entry.unfinishedBefore = {first};
    EXPECT_EQ(SeriesEntryLabels::staleNote(entry), "1 earlier episode is still unfinished.");
    entry.unfinishedBefore = {first, episode("e2", 1, 2)};
    EXPECT_EQ(SeriesEntryLabels::staleNote(entry), "2 earlier episodes are still unfinished.");
    in(AppLocale::zh);
    EXPECT_EQ(SeriesEntryLabels::staleNote(entry), QString::fromUtf8("前面还有 2 集未看完。"));
}

} // namespace
} // namespace kestro::test
