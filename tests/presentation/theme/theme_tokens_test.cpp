/*
 * Guards the names that QML and C++ use to look up theme values. The first test scans the QML
 * sources on disk for uses of the Theme singleton and compares them with the view-model's
 * meta-object, so it needs the source tree but no QML engine. The second covers lookups by string,
 * where an unknown name yields a default instead of an error.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QString>
#include <set>

#include "presentation/theme/app_theme_data.h"
#include "presentation/theme/theme_view_model.h"

namespace kestro {
namespace {

// The names QML can read from the Theme singleton: its properties and its invokables.
std::set<QString> themeNames() {
    std::set<QString> names;
    const QMetaObject& meta = ThemeViewModel::staticMetaObject;
    // Counting from 0 takes in what is inherited from QObject, such as objectName, and the method
    // loop below also covers signals and slots, so these names pass as known.
    for (int i = 0; i < meta.propertyCount(); ++i)
        names.insert(QString::fromLatin1(meta.property(i).name()));
    for (int i = 0; i < meta.methodCount(); ++i)
        names.insert(QString::fromLatin1(meta.method(i).name()));
    return names;
}

// A misspelt token is no error in QML: the binding only warns at run time and the item keeps
// its default colour, so the views are checked against the singleton here.
TEST(ThemeTokens, EveryThemeNameInTheViewsIsOneTheThemeHas) {
    const std::set<QString> names = themeNames();
    // The word boundary keeps a longer identifier such as AppTheme from matching. Just the first
    // name after the dot is captured: for Theme.textTheme.bodySmall, textTheme is checked and
    // bodySmall is not.
    static const QRegularExpression use(QStringLiteral(R"(\bTheme\.([A-Za-z_]\w*))"));
    QStringList unknown;
    int uses = 0;
    QDirIterator files(QStringLiteral(KESTRO_SOURCE_DIR "/src"), {QStringLiteral("*.qml")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Splitting into lines gives the line number for the report. The text is not parsed as
        // QML, so a use inside a comment counts as well.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            for (const QRegularExpressionMatch& m : use.globalMatch(lines[i])) {
                ++uses;
                if (!names.contains(m.captured(1)))
                    unknown << QStringLiteral("%1:%2 Theme.%3")
                                   .arg(file.fileName())
                                   .arg(i + 1)
                                   .arg(m.captured(1));
            }
        }
    }
    // With a wrong directory no file would be visited and the list of unknown names would be
    // empty, so the test would pass without checking anything; the minimum number of uses rules
    // that out.
    EXPECT_GT(uses, 100) << "the views were not found under " KESTRO_SOURCE_DIR;
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

TEST(ThemeTokens, FileKindsAndKeyStylesWithoutTheirOwnColourFallBack) {
    const AppThemeData& t = kDefaultAppThemeData;
    // The lookup is case-sensitive: "folder" has its own colour, but "Folder" gets the primary
    // one, just like an empty or unlisted kind.
    const std::pair<const char16_t*, QRgb> kinds[] = {
        {u"folder", 0xFFFFB300}, {u"video", 0xFF2196F3},    {u"audio", 0xFF9C27B0},
        {u"image", 0xFF26A69A},  {u"document", 0xFFEF5350}, {u"subtitle", t.primary},
        {u"", t.primary},        {u"Folder", t.primary},
    };
    for (const auto& [kind, expected] : kinds)
        EXPECT_EQ(t.fileKindColor(kind), expected) << QString::fromUtf16(kind).toStdString();

    // The second colour of each pair is what QML reads as lit. An empty style gives the same pair
    // as "character".
    const std::pair<const char16_t*, KeyFill> styles[] = {
        {u"primary", {0xFF2563EB, t.primary}},
        {u"destructive", {0xFFB91C1C, t.error}},
        {u"action", {0xFF475569, 0xFF64748B}},
        {u"character", {0xFF334155, 0xFF475569}},
        {u"", {0xFF334155, 0xFF475569}},
    };
    for (const auto& [style, expected] : styles)
        EXPECT_EQ(t.keyFill(style), expected) << QString::fromUtf16(style).toStdString();
}

} // namespace
} // namespace kestro
