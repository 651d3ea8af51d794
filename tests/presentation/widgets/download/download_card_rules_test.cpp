/*
 * Checks the rules that turn download data into what the cards, the task rows and the episode
 * sheet display, without opening a window. Small builders make items with just the fields a case
 * needs, and the rule functions get them together with a hand-filled manager state holding live
 * progress, speeds and running operations. The results come back as plain values or string-keyed
 * rows and are compared with literal texts, colour names and icon names. The last test drives the
 * episode selection and the sheet model through taps up to the confirmation.
 */
#include <gtest/gtest.h>

#include "data/models/download_group.h"
#include "presentation/widgets/download/download_card_rules.h"
#include "presentation/widgets/download/episode_select_sheet.h"
#include "support/qstring_printing.h"

namespace kestro::test {
namespace {

// Progress is a fraction from 0 to 1. The title repeats the id, and the downloaded size and the
// error stay at their defaults, so tests that need them set them afterwards.
DownloadItem cardItem(const QString& id, DownloadStatus status, double progress = 0,
                      std::optional<qint64> size = std::nullopt) {
    DownloadItem item;
    item.id = id;
    item.status = status;
    item.progress = progress;
    item.fileSize = size;
    item.sourceType = QStringLiteral("emby");
    item.title = id;
    return item;
}

TEST(DownloadFormats, BytesSpeedsAndPercentages) {
    // The pairs sit on both sides of each 1024 step. The unit is chosen before rounding, so one
    // byte below a megabyte reads 1024.0 KB rather than 1.0 MB. Gigabytes get two decimals, the
    // smaller units one.
    const std::pair<qint64, const char*> bytes[] = {
        {0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},
        {1'048'575, "1024.0 KB"}, {1'048'576, "1.0 MB"}, {1'073'741'823, "1024.0 MB"},
        {1'073'741'824, "1.00 GB"}, {1'610'612'736, "1.50 GB"}};
    for (const auto& [n, text] : bytes)
        EXPECT_EQ(DownloadGroup::formatBytes(n), text) << n;
    const std::pair<double, const char*> speeds[] = {
        {0, "0 B/s"}, {1023, "1023 B/s"}, {1536, "1.5 KB/s"}, {1'048'576, "1.0 MB/s"},
        // No GB/s step.
        {5.0 * 1024 * 1024 * 1024, "5120.0 MB/s"}};
    for (const auto& [s, text] : speeds)
        EXPECT_EQ(formatDownloadSpeed(s), text) << s;

    // The group line truncates, the paused line rounds to a whole, the running label keeps one
    // decimal.
    DownloadGroup group;
    // One fraction goes through two rules: 99.6 percent is cut to 99% on the group line and
    // rounded to 100% on the paused row.
    group.items = {cardItem("a", DownloadStatus::paused, 0.996)};
    EXPECT_EQ(downloadGroupProgress(group, {}).percentText, "99%");
    EXPECT_EQ(downloadTaskRow(group.items[0], {}).value("statusText"), "100%");
    EXPECT_EQ(downloadBarLabel(cardItem("b", DownloadStatus::downloading, 0.4567)), "45.7%");
}

TEST(DownloadGroupCards, ProgressLineColourCountsAndControl) {
    // One group and the row expected for it. An empty `control` means that the card offers none.
    struct Case {
        const char* what;
        std::vector<DownloadItem> items;
        double average;
        const char* color;
        const char* control;
        int active, paused, failed;
    };
    // The average is the plain mean over the items: a completed one counts 1, a failed or pending
    // one 0, a paused one its stored fraction. So 0.5 paused with a failed one gives 0.25. The
    // colour goes by what is present: any active item makes it blue, else a paused one orange,
    // else a failed one red, and green is left for all completed.
    const Case cases[] = {
        {"all completed: green, full, no control",
         {cardItem("a", DownloadStatus::completed), cardItem("b", DownloadStatus::completed)},
         1.0, "green", "", 0, 0, 0},
        {"paused and failed, none active: orange, resume",
         {cardItem("a", DownloadStatus::paused, 0.5), cardItem("b", DownloadStatus::failed)},
         0.25, "orange", "resume", 0, 1, 1},
        {"failed and completed only: red, no control",
         {cardItem("a", DownloadStatus::failed), cardItem("b", DownloadStatus::completed)},
         0.5, "red", "", 0, 0, 1},
        {"a pending item is active and adds 0: blue, pause",
         {cardItem("a", DownloadStatus::pending), cardItem("b", DownloadStatus::completed)},
         0.5, "blue", "pause", 1, 0, 0},
        {"a running item adds its live fraction, not the stored one",
         {cardItem("run", DownloadStatus::downloading, 0.1), cardItem("b", DownloadStatus::paused, 0.2)},
         0.4, "blue", "pause", 1, 1, 0},
    };
    DownloadManagerState state;
    // Only the id "run" has live progress. The last case therefore gives (0.6 + 0.2) / 2 = 0.4,
    // where the stored 0.1 would have given 0.15. The other cases don't use that id and are not
    // touched by this entry.
    state.progressMap["run"] = 0.6;
    for (const Case& c : cases) {
        DownloadGroup group;
        group.relativePath = "Downloads/X";
        group.items = c.items;
        const QVariantMap row = downloadGroupCardRow(group, state);
        // Compared with a tolerance because the mean is a floating-point result.
        EXPECT_NEAR(row.value("average").toDouble(), c.average, 1e-9) << c.what;
        EXPECT_EQ(row.value("lineColor"), c.color) << c.what;
        EXPECT_EQ(row.value("control"), c.control) << c.what;
        EXPECT_EQ(row.value("activeCount").toInt(), c.active) << c.what;
        EXPECT_EQ(row.value("pausedCount").toInt(), c.paused) << c.what;
        EXPECT_EQ(row.value("failedCount").toInt(), c.failed) << c.what;
    }
    // A batch writing one of the ids shows the spinner in place of the control.
    DownloadGroup group;
    group.items = {cardItem("a", DownloadStatus::downloading)};
    // The item is downloading, which would otherwise offer pause; the running operation takes
    // precedence.
    state.pendingOperationIds = {"a"};
    EXPECT_EQ(downloadGroupCardRow(group, state).value("control"), "busy");
}

TEST(DownloadTaskRows, StatusLinesSourcesAndSpeed) {
    DownloadManagerState state;
    state.speedMap["run"] = 1536;
    // A speed of 0 is entered on purpose: a known speed of zero must give an empty text, not "0
    // B/s".
    state.speedMap["still"] = 0;
    DownloadItem run = cardItem("run", DownloadStatus::downloading, 0.5, 2048);
    // The builder leaves this field alone. With 1024 of 2048 bytes, the row shows both sizes.
    run.downloadedSize = 1024;
    QVariantMap row = downloadTaskRow(run, state);
    EXPECT_EQ(row.value("speedText"), "1.5 KB/s");
    EXPECT_EQ(row.value("bytesText"), "1.0 KB / 2.0 KB");
    EXPECT_EQ(row.value("statusColor"), "barBlue");
    EXPECT_EQ(downloadTaskRow(cardItem("still", DownloadStatus::downloading), state).value("speedText"), "")
        << "speed 0 shows none";
    EXPECT_EQ(downloadTaskRow(cardItem("c", DownloadStatus::completed), state).value("statusText"),
              "Completed");
    // Once the size of a completed item is known, it takes the place of the word "Completed".
    EXPECT_EQ(downloadTaskRow(cardItem("c", DownloadStatus::completed, 1, 1024), state).value("statusText"),
              "1.0 KB");
    EXPECT_EQ(downloadTaskRow(cardItem("p", DownloadStatus::pending), state).value("barLabel"),
              "Waiting...");
    DownloadItem failed = cardItem("f", DownloadStatus::failed);
    EXPECT_EQ(downloadTaskRow(failed, state).value("statusText"), "Failed");
    // An error text replaces the general "Failed" as soon as there is one.
    failed.error = QStringLiteral("Connection ended");
    EXPECT_EQ(downloadTaskRow(failed, state).value("statusText"), "Connection ended");
    // The types are spelled in mixed case, while the label is expected in upper case: Emby gives
    // EMBY.
    const std::pair<const char*, const char*> sources[] = {
        {"Emby", "tv"}, {"smb", "folder_shared"}, {"IPTV", "live_tv"}, {"webdav", "cloud_download"}};
    for (const auto& [type, icon] : sources) {
        DownloadItem item = cardItem("s", DownloadStatus::completed);
        item.sourceType = type;
        row = downloadTaskRow(item, state);
        EXPECT_EQ(row.value("sourceIcon"), icon) << type;
        EXPECT_EQ(row.value("sourceLabel"), QString::fromUtf8(type).toUpper());
    }
}

// Path, title and episode number all derive from `number`, so an expected result can be written as
// a list of numbers. Without a status, the episode counts as not yet downloaded and can be
// selected.
EpisodeSelectItem episode(qint64 number, std::optional<DownloadStatus> status = std::nullopt,
                          std::optional<qint64> size = std::nullopt) {
    EpisodeSelectItem item;
    item.sourceId = "s";
    item.sourceType = "emby";
    item.sourcePath = "/e" + QString::number(number);
    item.title = "E" + QString::number(number);
    item.episodeNumber = number;
    item.downloadStatus = status;
    item.fileSize = size;
    return item;
}

// Keeps the order of the items, so comparing the result checks the sequence as well as the
// content.
std::vector<qint64> numbersOf(const std::vector<EpisodeSelectItem>& items) {
    std::vector<qint64> numbers;
    for (const EpisodeSelectItem& item : items)
        numbers.push_back(item.episodeNumber);
    return numbers;
}

TEST(EpisodeSelectSheetRules, SelectionOrderSelectableKindsTotalsAndColumns) {
    std::vector<EpisodeSelectItem> items;
    for (qint64 n = 1; n <= 6; ++n)
        items.push_back(episode(n));
    // Indices start at 0 and episode numbers at 1: items[0] is E1 and items[5] is E6.
    items[0].downloadStatus = DownloadStatus::completed;
    items[2].downloadStatus = DownloadStatus::downloading;
    items[3].downloadStatus = DownloadStatus::failed;
    items[5].downloadStatus = DownloadStatus::paused;
    // Indices 1, 3, 4, 5 are selectable: E2, E4 (failed), E5, E6 (paused).
    {
        EpisodeSelection selection(items);
        // Taps take an index, not an episode number: 4 and then 1 choose E5 and then E2.
        selection.toggle(4);
        selection.toggle(1);
        selection.toggle(0); // completed: nothing
        selection.toggle(2); // running: nothing
        EXPECT_EQ(numbersOf(selection.chosen()), (std::vector<qint64>{5, 2})) << "tap order";
        // With only part selected, this selects all that can be, and the earlier tap order gives
        // way to list order.
        selection.toggleAll();
        EXPECT_EQ(numbersOf(selection.chosen()), (std::vector<qint64>{2, 4, 5, 6})) << "list order";
        // True although E1 and E3 are not chosen: only the selectable episodes count.
        EXPECT_TRUE(selection.allSelected());
        // With everything selected already, the same call clears the selection.
        selection.toggleAll();
        EXPECT_TRUE(selection.chosen().empty());
    }
    {
        // A completed and a pending episode: neither can be chosen, so the sheet has nothing to
        // offer.
        std::vector<EpisodeSelectItem> busy = {episode(1, DownloadStatus::completed),
                                               episode(2, DownloadStatus::pending)};
        EpisodeSelectSheetModel sheet(busy, {}, "", "Show");
        EXPECT_FALSE(sheet.anySelectable());
        // Having nothing to select does not count as having everything selected.
        EXPECT_FALSE(sheet.allSelected());
        sheet.toggleAll();
        EXPECT_EQ(sheet.badgeText(), "0 selected");
        EXPECT_EQ(sheet.totalText(), "—");
        EXPECT_EQ(sheet.buttonText(), "Select Episodes to Download");
        EXPECT_FALSE(sheet.canConfirm());
        // The separator stays even when the season text is empty.
        EXPECT_EQ(sheet.subtitle(), "Show · ") << "no season list";
    }
    {
        // Collects each call of the callback, so a second confirmation would show up as a second
        // entry.
        std::vector<std::vector<EpisodeSelectItem>> confirmed;
        // Only the second episode has a size, which keeps a missing total apart from an empty
        // selection.
        EpisodeSelectSheetModel sheet({episode(1), episode(2, std::nullopt, 1'048'576)},
                                      [&](std::vector<EpisodeSelectItem> chosen) {
                                          confirmed.push_back(std::move(chosen));
                                      },
                                      "Season 1", "Show");
        sheet.toggle(0);
        EXPECT_EQ(sheet.buttonText(), "Download 1 Episodes");
        EXPECT_EQ(sheet.totalText(), "—") << "chosen sizes all absent, yet the button is on";
        EXPECT_TRUE(sheet.canConfirm());
        sheet.toggle(1);
        // The total adds up the known sizes only: E1 still has none, and the sum is E2's 1,048,576
        // bytes.
        EXPECT_EQ(sheet.totalText(), "1.0 MB");
        sheet.confirm();
        sheet.confirm();
        ASSERT_EQ(confirmed.size(), 1u) << "at most once";
        // The confirmation hands over both episodes, including the one without a size.
        EXPECT_EQ(numbersOf(confirmed[0]), (std::vector<qint64>{1, 2}));
        EXPECT_EQ(confirmed[0][1].toRequest().sourcePath, "/e2");
    }
    // These widths fit one column per 60 pixels, rounded down, with at most 10: 400 / 60 is 6.67
    // and gives 6, while 2000 would give 33 and is held at 10.
    EXPECT_EQ(episodeGridColumns(600), 10);
    EXPECT_EQ(episodeGridColumns(300), 5);
    EXPECT_EQ(episodeGridColumns(2000), 10);
    EXPECT_EQ(episodeGridColumns(400), 6);
}

} // namespace
} // namespace kestro::test
