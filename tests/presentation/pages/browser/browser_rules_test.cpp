#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/browser/browser_rules.h"

namespace kestro::test {
namespace {

using namespace kestro::browser;

class BrowserRulesTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

std::string crumbsText(const std::vector<BreadcrumbItem>& crumbs) {
    QStringList parts;
    for (const BreadcrumbItem& crumb : crumbs)
        parts << crumb.label + QLatin1Char('=') + crumb.path;
    return parts.join(QStringLiteral(" ")).toStdString();
}

TEST_F(BrowserRulesTest, TitlesAndCrumbsOfAPath) {
    struct Case {
        const char* path;
        const char* title;
        const char* crumbs;
    };
    const Case cases[] = {
        {"/", "Root", "Root=/"},
        {"", "Root", "Root=/"},
        {"/Movies/2020", "2020", "Root=/ Movies=/Movies 2020=/Movies/2020"},
        {"/Movies/", "Root", "Root=/ Movies=/Movies"},
        {"/a:b/c d", "c d", "Root=/ a:b=/a:b c d=/a:b/c d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleForPath(c.path).toStdString(), c.title) << c.path;
        EXPECT_EQ(crumbsText(buildBreadcrumbs(c.path, "Root")), c.crumbs) << c.path;
    }
    EXPECT_EQ(formatTitle("movies/").toStdString(), "movies");
    EXPECT_EQ(formatTitle("").toStdString(), "Root");
    EXPECT_EQ(popsToCrumb("/a/b/c", "/a"), 2);
    EXPECT_EQ(popsToCrumb("/a/b/c", "/"), 3);
    EXPECT_EQ(popsToCrumb("/a/b", "/a/b"), 0);
}

TEST_F(BrowserRulesTest, TileAgesAndDurations) {
    const Timestamp now = Timestamp::fromMicros(1'800'000'000'000'000LL);
    const auto daysAgo = [&](double days) {
        return formatAge(Timestamp::fromMicros(now.microsSinceEpoch -
                                               qint64(days * 86'400'000'000.0)),
                         now)
            .toStdString();
    };
    EXPECT_EQ(daysAgo(0.5), "Today");
    EXPECT_EQ(daysAgo(1.9), "Yesterday");
    EXPECT_EQ(daysAgo(6), "6 days ago");
    EXPECT_EQ(daysAgo(7), "1 week ago");
    EXPECT_EQ(daysAgo(29), "4 weeks ago");
    EXPECT_EQ(daysAgo(30), "1 month ago");
    EXPECT_EQ(daysAgo(364), "12 months ago");
    EXPECT_EQ(daysAgo(365), "1 year ago");
    EXPECT_EQ(daysAgo(730), "2 years ago");
    // A time ahead of the clock reads as today.
    EXPECT_EQ(daysAgo(-3), "Today");

    // The ages read in the current tables.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(daysAgo(0.5), "今天");
    EXPECT_EQ(daysAgo(1.9), "昨天");
    EXPECT_EQ(daysAgo(3), "3 天前");
    EXPECT_EQ(daysAgo(14), "2 周前");
    EXPECT_EQ(daysAgo(400), "1 年前");
    LocaleSettings::instance().setLocale(AppLocale::en);

    EXPECT_EQ(formatDuration(65).toStdString(), "01:05");
    EXPECT_EQ(formatDuration(3725).toStdString(), "1:02:05");
    EXPECT_EQ(formatDuration(0).toStdString(), "00:00");
}

TEST_F(BrowserRulesTest, BackToTopShowsPastFourHundred) {
    EXPECT_FALSE(backToTopVisible(400));
    EXPECT_TRUE(backToTopVisible(400.5));
    EXPECT_FALSE(backToTopVisible(0));
}

TEST_F(BrowserRulesTest, PlayFromFolderAndImageSelection) {
    const std::vector<SourceItem> items = {
        SourceItem::folder("d", "/", "/d"), SourceItem::fromFile("a.mp3", "/a.mp3", "/"),
        SourceItem::fromFile("b.mkv", "/b.mkv", "/"), SourceItem::fromFile("c.png", "/c.png", "/"),
        SourceItem::fromFile("e.mkv", "/e.mkv", "/"), SourceItem::fromFile("f.jpg", "/f.jpg", "/")};
    EXPECT_EQ(playFromFolderTarget(items, std::nullopt)->path, "/b.mkv");
    EXPECT_EQ(playFromFolderTarget(items, QString("/e.mkv"))->path, "/e.mkv");
    EXPECT_EQ(playFromFolderTarget(items, QString("/gone.mkv"))->path, "/b.mkv");
    // Audio is never the folder's play target.
    EXPECT_EQ(playFromFolderTarget(items, QString("/a.mp3"))->path, "/b.mkv");
    EXPECT_FALSE(playFromFolderTarget({items[1], items[3]}, std::nullopt));

    const ImageSelection second = imageSelectionFor(items, items[5]);
    ASSERT_EQ(second.images.size(), 2u);
    EXPECT_EQ(second.startIndex, 1);
    const SourceItem lone = SourceItem::fromFile("x.png", "/x.png", "/");
    const ImageSelection alone = imageSelectionFor({}, lone);
    ASSERT_EQ(alone.images.size(), 1u);
    EXPECT_EQ(alone.images[0].path, "/x.png");
    EXPECT_EQ(alone.startIndex, 0);
    EXPECT_EQ(imageSelectionFor(items, lone).startIndex, 0);
}

TEST_F(BrowserRulesTest, WhatAReturnRevealsAndFocuses) {
    const QStringList rows{"/1", "/2", "/3"};
    struct Case {
        const char* name;
        ReturnFacts facts;
        std::optional<QString> reveal;
    };
    const Case cases[] = {
        {"queue moved on, focus unchanged", {"/3", "/2", "/2", "/2", false, rows}, "/3"},
        {"queue moved on, no focus", {"/3", "/2", std::nullopt, "/2", false, rows}, "/3"},
        {"queue moved on, the user moved the focus", {"/3", "/2", "/1", "/2", false, rows},
         std::nullopt},
        {"unchanged, focus kept", {"/2", "/2", "/2", "/2", true, rows}, std::nullopt},
        {"focus lost meanwhile", {"/2", "/2", std::nullopt, "/1", false, rows}, "/1"},
        {"focused row gone", {"/2", "/2", std::nullopt, "/9", false, rows}, std::nullopt},
        {"new last played not listed", {"/9", "/2", std::nullopt, std::nullopt, false, rows},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(revealAfterReturn(c.facts), c.reveal) << c.name;
    EXPECT_EQ(initialFocusPath(rows, QString("/2")), "/2");
    EXPECT_EQ(initialFocusPath(rows, QString("/9")), "/1");
    EXPECT_EQ(initialFocusPath({}, QString("/2")), std::nullopt);
}

TEST_F(BrowserRulesTest, DeleteQuestions) {
    std::vector<SourceItem> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(SourceItem::fromFile(QString("f%1.mkv").arg(i), QString("/f%1.mkv").arg(i), "/"));
    const DeleteSummary summary = batchDeleteSummary(seven);
    EXPECT_EQ(summary.title.toStdString(), "Delete 7 items?");
    ASSERT_EQ(summary.shown.size(), 5u);
    EXPECT_EQ(summary.shown[4].first.toStdString(), "f5.mkv");
    EXPECT_EQ(summary.more.toStdString(), "... and 2 more");
    EXPECT_TRUE(batchDeleteSummary({seven.begin(), seven.begin() + 5}).more.isEmpty());

    EXPECT_EQ(singleDeleteText(std::nullopt).message.toStdString(), "This action cannot be undone.");
    EXPECT_FALSE(singleDeleteText(0).warning);
    EXPECT_EQ(singleDeleteText(0).message.toStdString(), "This action cannot be undone.");
    EXPECT_TRUE(singleDeleteText(3).warning);
    EXPECT_EQ(singleDeleteText(3).message.toStdString(),
              "This folder contains 3 items. They will all be permanently deleted. This action "
              "cannot be undone.");
    EXPECT_TRUE(singleDeleteText(-1).warning);
    EXPECT_TRUE(singleDeleteText(-1).message.startsWith("This folder may not be empty."));
}

TEST_F(BrowserRulesTest, StatusStripLines) {
    FileOperationState state;
    state.isOperating = true;
    state.operation = FileOperationType::copy;
    state.totalCount = 3;
    state.currentIndex = 2;
    state.currentItem = QString("/Movies/a.mkv");
    const StripTexts three = stripTexts(FileOperationType::copy, state);
    EXPECT_EQ(three.line1.toStdString(), "Copying\u2026  \u00B7  Item 2 of 3");
    EXPECT_EQ(three.line2.toStdString(), "a.mkv");
    EXPECT_DOUBLE_EQ(*three.progress, 1.0 / 3.0);

    state.totalCount = 1;
    state.currentIndex = 1;
    state.currentItem = QString("plain");
    const StripTexts one = stripTexts(FileOperationType::delete_, state);
    EXPECT_EQ(one.line1.toStdString(), "Deleting\u2026");
    EXPECT_EQ(one.line2.toStdString(), "plain");
    EXPECT_FALSE(one.progress);
    EXPECT_EQ(stripTexts(FileOperationType::move, std::nullopt).line1.toStdString(), "Moving\u2026");
    EXPECT_EQ(operationTitle(FileOperationType::createDirectory)->toStdString(), "Creating folder\u2026");
    EXPECT_FALSE(operationTitle(std::nullopt));
}

TEST_F(BrowserRulesTest, FolderSavedAsSource) {
    struct Case {
        std::optional<QString> share;
        std::optional<QString> startPath;
        const char* path;
        SavedFolderSource expected;
    };
    const Case cases[] = {
        {QString("media"), QString("films/"), "/2020", {"media", QString("films/2020"), "2020"}},
        {QString("media"), std::nullopt, "/a/b", {"media", QString("a/b"), "b"}},
        {QString("media"), QString("films"), "/", {"media", QString("films"), "media"}},
        {std::nullopt, std::nullopt, "/media/films/2020", {"media", QString("films/2020"), "2020"}},
        {QString(""), std::nullopt, "/media", {"media", std::nullopt, "media"}},
        {std::nullopt, std::nullopt, "/", {"", std::nullopt, "Folder"}},
    };
    for (const Case& c : cases) {
        SmbConfig config;
        config.host = "nas";
        config.share = c.share;
        config.startPath = c.startPath;
        EXPECT_EQ(savedFolderSource(config, c.path), c.expected) << c.path;
    }
}

TEST_F(BrowserRulesTest, PickerRootAndNames) {
    EXPECT_EQ(pickerStart("/share/Movies/2024"), (PickerStart{QString("share"), "/share"}));
    EXPECT_EQ(pickerStart("/"), (PickerStart{std::nullopt, "/"}));
    EXPECT_EQ(pickerStart(""), (PickerStart{std::nullopt, "/"}));
    EXPECT_EQ(crumbsText(pickerCrumbs("/share/Movies", QString("share"), "Root")),
              "share=/share Movies=/share/Movies");
    EXPECT_EQ(crumbsText(pickerCrumbs("/", std::nullopt, "Root")), "Root=/");
    EXPECT_EQ(crumbsText(pickerCrumbs("/a/b", std::nullopt, "Root")), "Root=/ a=/a b=/a/b");
    EXPECT_EQ(childPath("/", "new").toStdString(), "/new");
    EXPECT_EQ(childPath("/a", "new").toStdString(), "/a/new");

    for (const char* bad : {"/", "\\", "..", ".", "a/b", "..\\x", "a\tb", "x\ny"})
        EXPECT_FALSE(isAcceptableFolderName(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"new", "a..b", ".hidden", "名字", "with space"})
        EXPECT_TRUE(isAcceptableFolderName(QString::fromUtf8(good))) << good;
}

} // namespace
} // namespace kestro::test
