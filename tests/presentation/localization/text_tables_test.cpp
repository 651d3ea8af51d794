/*
 * Reads the English and Chinese translation sources into lists and compares them by position: ids,
 * plural flags, placeholders and forms. Other tests then switch the process-wide locale and ask
 * the compiled translations for the same ids, so a table that was edited but not compiled in, or
 * an id without a text, shows as a difference. Each source file is parsed once and shared by all
 * tests. The fixture puts the locale back to English before and after every test, which lets a
 * test end in Chinese.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"

using namespace kestro;

namespace {

// One entry of a translation source, filled field by field while its element is read.
struct Message {
    QString id;
    // True for a text whose wording depends on a count. It also decides where the reader finds the
    // forms.
    bool numerus = false;
    QString source;
    QStringList forms; // one translation, or the numerus forms
};

struct Table {
    QString language;
    // Kept in file order. The tests pair the two languages by index, so the order is part of what
    // is compared.
    std::vector<Message> messages;
};

QString tablePath(const QString& name) {
    // The .ts sources sit in the source tree.
    return QStringLiteral(KESTRO_SOURCE_DIR "/src/translations/") + name;
}

// Walks the XML token by token: a message element's start clears `current`, the elements inside it
// fill it, and its end adds it to the table.
Table readTable(const QString& name) {
    QFile file(tablePath(name));
    // A non-fatal check, as the fatal kind cannot be used in a function that returns a value. The
    // table of a file that fails to open stays empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    Table table;
    QXmlStreamReader xml(&file);
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tag = xml.name();
            if (tag == QLatin1String("TS")) {
                table.language = xml.attributes().value(QLatin1String("language")).toString();
            } else if (tag == QLatin1String("message")) {
                // Starts from an empty message; otherwise the forms of the previous one would be
                // carried over, because they are appended.
                current = Message{};
                current.id = xml.attributes().value(QLatin1String("id")).toString();
                current.numerus =
                    xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (tag == QLatin1String("source")) {
                current.source = xml.readElementText();
            } else if (tag == QLatin1String("translation") && !current.numerus) {
                // Only for texts without plural forms. In a plural one the translation element
                // contains numerusform elements, and readElementText() would raise an error on
                // meeting a child element, so those are read one by one in the next branch.
                current.forms.append(xml.readElementText());
            } else if (tag == QLatin1String("numerusform")) {
                current.forms.append(xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            table.messages.push_back(current);
        }
    }
    // A malformed document also ends the loop, since atEnd() is true after an error. This check
    // tells that apart from a file read to its end.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return table;
}

const Table& english() {
    // Parsed at the first call and kept for the life of the process, so references into it stay
    // valid across tests.
    static const Table table = readTable(QStringLiteral("kestro_en.ts"));
    return table;
}
const Table& chinese() {
    static const Table table = readTable(QStringLiteral("kestro_zh.ts"));
    return table;
}

// The placeholders of a text, in order of appearance.
QStringList placeholders(const QString& text) {
    // Matches a percent sign followed by a whole number or by n: "%1/%2" gives "%1" and "%2", and
    // "%12" is one placeholder. A percent sign followed by anything else is plain text.
    static const QRegularExpression pattern(QStringLiteral("%(\\d+|n)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured(0));
    return found;
}

// Drops order and repeats, so two texts can be compared by which placeholders they use.
QSet<QString> asSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

// Cuts off the last part of an id: "browser.age.daysAgo" gives "browser.age". An id without a dot
// would come back whole.
QString sectionOf(const QString& id) {
    return id.left(id.lastIndexOf(QLatin1Char('.')));
}

// The ids with plural forms, in the order of the source files. The list is compared with its
// order, so a new plural text has to be entered at its own place.
const QStringList kPluralIds = {
    QStringLiteral("browser.age.daysAgo"),
    QStringLiteral("browser.age.weeksAgo"),
    QStringLiteral("browser.age.monthsAgo"),
    QStringLiteral("browser.age.yearsAgo"),
    QStringLiteral("fileOperations.pickerCopyHere"),
    QStringLiteral("fileOperations.pickerMoveHere"),
    QStringLiteral("watchNext.markPrevious.title"),
    QStringLiteral("watchNext.markPrevious.done"),
    QStringLiteral("tag.showingVideos"),
    QStringLiteral("tag.selectedCount"),
    QStringLiteral("player.skippedWatchedEpisodes"),
};

class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(TextTablesTest, BothTablesHoldTheSame965UniqueKeysIn104Sections) {
    ASSERT_EQ(english().language, "en_US");
    ASSERT_EQ(chinese().language, "zh_CN");
    // Fatal checks, because the loop below uses the English index on the Chinese list; a shorter
    // list would be read past its end.
    ASSERT_EQ(english().messages.size(), 965u);
    ASSERT_EQ(chinese().messages.size(), 965u);

    std::set<QString> ids;
    std::vector<QString> topSections;
    std::set<QString> sections;
    for (size_t i = 0; i < english().messages.size(); ++i) {
        const Message& en = english().messages[i];
        // Comparing at the same index demands the same order as well as the same ids. One missing
        // entry therefore makes every later position differ up to the next match.
        EXPECT_EQ(chinese().messages[i].id, en.id) << "position " << i;
        EXPECT_TRUE(ids.insert(en.id).second) << "duplicate " << en.id.toStdString();
        const QStringList parts = en.id.split(QLatin1Char('.'));
        ASSERT_GE(parts.size(), 2) << en.id.toStdString();
        // Adds each proper prefix as a section. "source.webdav.form.authType.basic" adds "source",
        // "source.webdav", "source.webdav.form" and "source.webdav.form.authType"; the full id is
        // the key and is left out.
        for (int depth = 1; depth < parts.size(); ++depth)
            sections.insert(QStringList(parts.mid(0, depth)).join(QLatin1Char('.')));
        if (std::find(topSections.begin(), topSections.end(), parts.first()) == topSections.end())
            topSections.push_back(parts.first());
    }
    std::set<QString> zhIds;
    for (const Message& zh : chinese().messages)
        EXPECT_TRUE(zhIds.insert(zh.id).second) << "duplicate " << zh.id.toStdString();

    EXPECT_EQ(sections.size(), 104u);
    const std::vector<QString> expectedTop = {
        "app",       "common",    "media",      "settings",       "player",
        "sources",   "browser",   "viewer",     "fileOperations", "playlist",
        "favorites", "history",   "source",     "mediaServer",    "m3u8",
        "home",      "watchNext", "errors",     "time",           "tag",
        "download",  "danmaku",   "tvKeyboard", "diagnostics",    "credentials",
        "router"};
    // The tables list the general sections first, so compare as sets and count them.
    EXPECT_EQ(std::set<QString>(topSections.begin(), topSections.end()),
              std::set<QString>(expectedTop.begin(), expectedTop.end()));

    // "source" and "diagnostics" hold only sub-sections.
    std::map<QString, int> keysPerSection;
    // Counts a key only for the section directly above it. A section that holds nothing but
    // sub-sections therefore never gets an entry, which the two checks below use.
    for (const Message& en : english().messages)
        ++keysPerSection[sectionOf(en.id)];
    EXPECT_FALSE(keysPerSection.contains("source"));
    EXPECT_FALSE(keysPerSection.contains("diagnostics"));

    // 271 general keys, 346 of the source and live-TV screens, 348 of player and settings.
    const std::set<QString> general = {
        "app",      "common",    "media",    "browser",    "viewer",     "fileOperations",
        "playlist", "favorites", "history",  "home",       "watchNext",  "errors",
        "time",     "tag",       "download", "tvKeyboard", "diagnostics", "router"};
    const std::set<QString> screens = {"sources", "source",  "mediaServer",
                                       "m3u8",    "danmaku", "credentials"};
    int generalKeys = 0, screenKeys = 0, playerKeys = 0;
    for (const Message& en : english().messages) {
        const QString top = en.id.section(QLatin1Char('.'), 0, 0);
        // A bool adds 0 or 1. The three groups share no section, and 271 + 346 + 348 = 965, so no
        // key falls outside them.
        generalKeys += general.contains(top);
        screenKeys += screens.contains(top);
        playerKeys += top == "settings" || top == "player";
    }
    EXPECT_EQ(generalKeys, 271);
    EXPECT_EQ(screenKeys, 346);
    EXPECT_EQ(playerKeys, 348);
}

TEST_F(TextTablesTest, EveryTextKeepsItsParametersInBothLanguages) {
    // Pairs the languages by index and so depends on both tables having the same ids in the same
    // order, which the test before this one checks.
    for (size_t i = 0; i < english().messages.size(); ++i) {
        const Message& en = english().messages[i];
        const Message& zh = chinese().messages[i];
        SCOPED_TRACE(en.id.toStdString());
        ASSERT_FALSE(en.forms.isEmpty());
        ASSERT_FALSE(zh.forms.isEmpty());
        const QStringList sourceParams = placeholders(en.source);
        // Parameters are numbered in the order the English text gives them.
        QStringList numbered = sourceParams;
        numbered.removeAll(QStringLiteral("%n"));
        numbered.removeDuplicates();
        // With repeats and %n removed, the k-th new placeholder must be number k + 1. In the
        // pattern arg() replaces the "%1" and leaves the first percent sign, so k = 0 gives "%1".
        // A text that used %2 before %1 would fail here.
        for (int k = 0; k < numbered.size(); ++k)
            EXPECT_EQ(numbered[k], QStringLiteral("%%1").arg(k + 1));
        for (const QString& form : en.forms + zh.forms) {
            EXPECT_FALSE(form.trimmed().isEmpty());
            // Compared as sets, so a translation may reorder or repeat its parameters but neither
            // lose nor add one.
            EXPECT_EQ(asSet(placeholders(form)), asSet(sourceParams)) << form.toStdString();
        }
        // The source text equals the single form of a plain text and the "other" form of a plural
        // one, which comes last.
        EXPECT_EQ(en.forms.last(), en.source);
    }
}

TEST_F(TextTablesTest, PluralTextsHaveTheirFormsAndCount) {
    QStringList numerusIds;
    for (size_t i = 0; i < english().messages.size(); ++i) {
        const Message& en = english().messages[i];
        const Message& zh = chinese().messages[i];
        SCOPED_TRACE(en.id.toStdString());
        EXPECT_EQ(zh.numerus, en.numerus);
        // %n and the plural flag must go together: a count in a text not marked as plural would
        // have no forms to choose from.
        const bool counts = en.source.contains(QStringLiteral("%n"));
        EXPECT_EQ(counts, en.numerus) << "only plural texts take %n";
        if (!en.numerus)
            continue;
        numerusIds.append(en.id);
        ASSERT_EQ(en.forms.size(), 2) << "English: one and other";
        ASSERT_EQ(zh.forms.size(), 1) << "Chinese: one form for all counts";
        for (const QString& form : en.forms + zh.forms)
            EXPECT_TRUE(form.contains(QStringLiteral("%n"))) << form.toStdString();
    }
    // List equality covers the order too, so this also catches a text that became plural without
    // being entered in kPluralIds.
    EXPECT_EQ(numerusIds, kPluralIds);
}

// The compiled tables answer every key with its source text: no id leaks through.
TEST_F(TextTablesTest, TheCompiledTablesAnswerEveryKey) {
    for (AppLocale locale : {AppLocale::en, AppLocale::zh}) {
        // qtTrId() answers in the current locale, so the switch has to come before the table's ids
        // are looked up.
        LocaleSettings::instance().setLocale(locale);
        const Table& table = locale == AppLocale::en ? english() : chinese();
        for (const Message& message : table.messages) {
            const QByteArray id = message.id.toUtf8();
            if (message.numerus) {
                // The count 7 takes the "other" form in English and the only form in Chinese,
                // which is the last one in both lists. The copy made below is needed because
                // replace() changes the string in place.
                const QString form = message.forms.last();
                EXPECT_EQ(qtTrId(id.constData(), 7), QString(form).replace("%n", "7"))
                    << id.constData();
            } else {
                // qtTrId() returns the id itself when it finds no translation, so a text missing
                // from the compiled tables differs from the expected form.
                EXPECT_EQ(qtTrId(id.constData()), message.forms.first()) << id.constData();
            }
        }
    }
}

TEST_F(TextTablesTest, PluralAndParameterExamples) {
    struct Case {
        AppLocale locale;
        const char* id;
        int count;
        QString expected;
    };
    // Zero takes the plural wording in English, "Showing 0 videos", and only 1 takes the singular.
    // Chinese keeps one wording for 0, 1 and 2.
    const std::vector<Case> cases = {
        {AppLocale::en, "tag.showingVideos", 0, "Showing 0 videos"},
        {AppLocale::en, "tag.showingVideos", 1, "Showing 1 video"},
        {AppLocale::en, "tag.showingVideos", 2, "Showing 2 videos"},
        {AppLocale::zh, "tag.showingVideos", 0, "显示 0 个视频"},
        {AppLocale::zh, "tag.showingVideos", 1, "显示 1 个视频"},
        {AppLocale::zh, "tag.showingVideos", 2, "显示 2 个视频"},
        {AppLocale::en, "tag.selectedCount", 1, "1 tag selected"},
        {AppLocale::en, "tag.selectedCount", 2, "2 tags selected"},
        {AppLocale::en, "fileOperations.pickerMoveHere", 1, "Move 1 item here"},
        {AppLocale::zh, "watchNext.markPrevious.title", 3, "把 3 集标记为已观看？"},
    };
    for (const auto& c : cases) {
        LocaleSettings::instance().setLocale(c.locale);
        EXPECT_EQ(trIdPlural(c.id, c.count), c.expected) << c.id << " " << c.count;
    }

    LocaleSettings::instance().setLocale(AppLocale::en);
    // The arguments fill the placeholders by number, the first into %1 and the second into %2: "2"
    // and "3" become "retry 2/3".
    EXPECT_EQ(trId("app.version", {"1.2.0"}), "Version 1.2.0");
    EXPECT_EQ(trId("m3u8.livePlayer.stats.retry", {"2", "3"}), " · retry 2/3");
    EXPECT_EQ(trId("settings.logs.logsExported", {"/tmp/x.txt"}), "Logs exported to:\n/tmp/x.txt");
    EXPECT_EQ(trId("viewer.deleteMessage", {"a.mkv"}), "\"a.mkv\" will be permanently deleted.");
    // The argument is just "40"; the percent sign after it belongs to the text and must survive
    // the replacement.
    EXPECT_EQ(trId("sources.scanning", {"40"}), "Scanning 40%");
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(trId("app.version", {"1.2.0"}), "1.2.0 版本");
    EXPECT_EQ(trId("fileOperations.progressItem", {"2", "5"}), "第 2 项，共 5 项");
    EXPECT_EQ(trId("viewer.deleteMessage", {"a.mkv"}), "“a.mkv”将被永久删除。");
}

TEST_F(TextTablesTest, KeysWithOneTextForBothLanguages) {
    // Names and badges that are meant to read alike in both languages. For these, an unchanged
    // text after the switch to Chinese is right and no sign of a missing translation.
    const std::vector<std::pair<const char*, QString>> same = {
        {"sources.form.http", "HTTP"},
        {"sources.form.https", "HTTPS"},
        {"m3u8.title", "IPTV"},
        {"source.webdav.form.authType.basic", "Basic"},
        {"source.webdav.form.authType.bearer", "Bearer Token"},
        {"source.webdav.form.authType.digest", "Digest"},
        {"mediaServer.typeBadge.episode", "EPISODE"},
        {"mediaServer.typeBadge.video", "VIDEO"},
        {"mediaServer.typeBadge.series", "SERIES"},
        {"mediaServer.typeBadge.movie", "MOVIE"},
        {"player.aspectRatio.ratio4x3", "4:3"},
        {"player.aspectRatio.ratio16x9", "16:9"},
        {"settings.sections.emby", "Emby"},
    };
    for (const auto& [id, text] : same) {
        LocaleSettings::instance().setLocale(AppLocale::en);
        EXPECT_EQ(qtTrId(id), text) << id;
        LocaleSettings::instance().setLocale(AppLocale::zh);
        EXPECT_EQ(qtTrId(id), text) << id;
    }
}

TEST_F(TextTablesTest, TheSourceOfferTakesTheBuildsAddress) {
    // The address is set when the program is built, so the expected sentences are put together
    // from the same definition and hold for whatever value a build uses.
    const QString address = QStringLiteral(KESTRO_SUPPORT_EMAIL);
    EXPECT_EQ(licenceSourceOffer(),
              "If a link stops working, email " + address +
                  " to ask for the complete corresponding source code, and we will provide it.");
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(licenceSourceOffer(),
              "如果链接失效，可以发邮件到 " + address + " 索取完整的对应源码，我们会提供。");
}

} // namespace
