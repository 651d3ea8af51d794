#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/localization/locale_notifier.h"
#include "presentation/pages/settings/licence_catalogue.h"
#include "presentation/widgets/text_input/remote_scroll.h"
#include "support/settings_scene.h"
#include "toolkit/license_registry.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// Blocks for up to 60 seconds and returns standard output only. A program that cannot start gives
// an empty string, which the version check reports as a mismatch; complaints on standard error,
// such as dpkg's about a path no package owns, are dropped.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The License of a copyright file's "Files: *" paragraph, read here on its own.
QString dep5Licence(const QString& copyright) {
    // A line holding only spaces or tabs also ends a paragraph.
    const QStringList paragraphs = copyright.split(QRegularExpression("\\n[ \\t]*\\n"));
    for (const QString& paragraph : paragraphs) {
        const QStringList lines = paragraph.split('\n');
        if (lines.isEmpty() || lines.first().trimmed() != "Files: *")
            continue;
        for (const QString& line : lines) {
            // Skips the 8 characters of "License:", so "License: LGPL-3" gives "LGPL-3". The
            // licence text on the following lines is left out.
            if (line.startsWith("License:"))
                return line.mid(8).trimmed();
        }
    }
    return {};
}

class GatheredLicencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so a missing file is reported by
        // its path and not as a series of empty lookups.
        ASSERT_TRUE(QFile::exists(gatheredLicencesPath())) << gatheredLicencesPath().toStdString();
        packages = readGatheredPackages(gatheredLicencesPath());
        for (const GatheredPackage& package : packages)
            bySource[package.source] = package;
    }
    std::vector<GatheredPackage> packages;
    std::map<QString, GatheredPackage> bySource;
};

TEST_F(GatheredLicencesTest, VersionsAndLicencesAreTheInstalledPackagesOwn) {
    // A floor, not an exact count: it catches a list that was cut short but lets packages come and
    // go.
    ASSERT_GT(packages.size(), 50u);
    for (const char* source : {"mpv", "ffmpeg", "qt6-base", "qt6-declarative", "glibc", "nlohmann-json3",
                               "cpp-httplib", "fonts-noto-cjk"})
        EXPECT_TRUE(bySource.count(source)) << source;
    for (const GatheredPackage& package : packages) {
        ASSERT_FALSE(package.binaries.isEmpty()) << package.source.toStdString();
        // Asks for the source version, which can differ from the binary's own: a rebuilt binary
        // "1.2-3+b1" still has the source version "1.2-3". The format adds no newline, so the
        // output compares without trimming.
        const QString installed =
            run("dpkg-query", {"-W", "-f=${source:Version}", package.binaries.first()});
        EXPECT_EQ(package.version, installed) << package.source.toStdString();
        EXPECT_EQ(package.license, dep5Licence(package.copyright)) << package.source.toStdString();
    }
    QFile copyright("/usr/share/doc/libqt6core6/copyright");
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    EXPECT_EQ(bySource["qt6-base"].copyright, QString::fromUtf8(copyright.readAll()));
    EXPECT_TRUE(bySource["mpv"].engine);
    EXPECT_TRUE(bySource["ffmpeg"].engine) << "libmpv links libavcodec directly";
    EXPECT_FALSE(bySource["qt6-base"].engine);
    // The plus sign of a version has to be written as %2B; QUrl does not do that by itself.
    EXPECT_EQ(snapshotUrl("qt6-base", "6.4.2+dfsg-10"),
              QUrl("https://snapshot.debian.org/package/qt6-base/6.4.2%2Bdfsg-10/"));
}

// ---- the page

class LicencesPageTest : public SettingsPlaybackFixture {
protected:
    QQuickItem* start() {
        app->router().push(QStringLiteral("/settings/licenses"));
        if (!shows("licensesPage"))
            return nullptr;
        // The keyboard is taken once the page shows, so the callers' key presses reach it.
        takeKeyboard();
        return item("licensesPage");
    }
};

TEST_F(LicencesPageTest, TheEngineRowsNameTheirPackagesAndHandTheirLinksOn) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("licenceEngine_1"));
    const QString mpvHeading = textOf("licenceEngine_0Heading");
    EXPECT_TRUE(mpvHeading.startsWith("mpv ")) << mpvHeading.toStdString();
    EXPECT_TRUE(textOf("licenceEngine_1Heading").startsWith("ffmpeg ")) << textOf("licenceEngine_1Heading").toStdString();
    const QString url = item("licenceEngine_0")->property("url").toString();
    EXPECT_TRUE(url.startsWith("https://snapshot.debian.org/package/mpv/")) << url.toStdString();
    // The address must also stand in the text, because the message for a link that cannot be
    // opened sends the user there.
    EXPECT_TRUE(textOf("licenceEngine_0Lines").endsWith(url)) << "the address stays readable";
    EXPECT_TRUE(item("licenceLibrary_0")) << "libmpv's direct dependencies follow";

    focus("licenceEngine_0");
    ASSERT_TRUE(processEventsUntil([&] { return app->focused() == "licenceEngine_0"; })) << app->focused();
    tap(XK_Return);
    // The fixture notes the links handed over in this list; one select must hand over exactly one.
    ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.front(), QUrl(url));
    EXPECT_FALSE(app->router().snackBars().isShowing());

    // From here on the opener refuses, and the same key on the same row must bring up the message.
    openerAnswers = false;
    tap(XK_Return);
    ASSERT_TRUE(showsSnack("No app on this device can open the link. Its address is shown on the item."));
    EXPECT_FALSE(snack().floating) << "a plain bar";
}

// The source packages of the shared objects this process has mapped.
QSet<QString> mappedSourcePackages() {
    // Goes from mapped files to the binary packages that own them, and from those to their source
    // packages, the unit in which the licence list is kept.
    QFile maps("/proc/self/maps");
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QString> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last column, so it starts at the first slash; anonymous memory and
        // entries such as [heap] have none and are skipped.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        // Leaves out the test program itself and mapped data files such as fonts. A library is
        // mapped in several pieces, which the set folds into one path.
        if ((path.startsWith("/usr/") || path.startsWith("/lib")) && path.contains(".so"))
            paths << path;
    }
    QSet<QString> binaries;
    for (const QString& line : run("dpkg", QStringList{"-S"} + QStringList(paths.begin(), paths.end())).split('\n')) {
        // Looks for ": /" and not for the first colon, since a package name can contain one:
        // "libc6:amd64: /usr/lib/..." must give "libc6:amd64". A path with several owners lists
        // them separated by commas.
        const int colon = line.indexOf(": /");
        if (colon > 0)
            for (const QString& owner : line.left(colon).split(", "))
                binaries << owner;
    }
    QSet<QString> sources;
    // The doubled backslash hands dpkg-query a literal \n, which it turns into a line end; without
    // it the names would run together. Binaries of one source come out as one entry.
    for (const QString& line : run("dpkg-query", QStringList{"-W", "-f=${source:Package}\\n"} +
                                                    QStringList(binaries.begin(), binaries.end()))
                                   .split('\n')) {
        if (!line.isEmpty())
            sources << line;
    }
    return sources;
}

TEST_F(LicencesPageTest, EveryPackageThisProcessLoadsIsListed) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("licenceEngine_0"));
    // A clip played to the screen first: the engine loads its decoders and video output late.
    ASSERT_TRUE(playClip(10s)) << "no progress";
    QSet<QString> listed;
    for (const GatheredPackage& package : readGatheredPackages(gatheredLicencesPath()))
        listed << package.source;
    // The test framework, and the X test extension that types the keys, are the tests' alone.
    QSet<QString> missing = mappedSourcePackages() - listed;
    missing.remove("googletest");
    missing.remove("libxtst");
    EXPECT_TRUE(missing.isEmpty()) << QStringList(missing.begin(), missing.end()).join(", ").toStdString();
}

TEST_F(LicencesPageTest, TheBrowserListsTheBundledComponentsAndEveryPackage) {
    ASSERT_TRUE(start());
    focus("licencesViewAll");
    ASSERT_TRUE(processEventsUntil([&] { return app->focused() == "licencesViewAll"; })) << app->focused();
    tap(XK_Return);
    ASSERT_TRUE(shows("licenceBrowserPage"));
    ASSERT_TRUE(shows("licenceEntry_0"));
    const std::vector<GatheredPackage> packages = readGatheredPackages(gatheredLicencesPath());
    auto* list = item("licenceBrowserList");
    ASSERT_TRUE(list);
    const int count = list->property("count").toInt();
    EXPECT_EQ(count, static_cast<int>(LicenseRegistry::licenses().size() + packages.size()));
}

TEST_F(LicencesPageTest, APackagesTextOpensWholeAndScrollsByKeys) {
    ASSERT_TRUE(start());
    focus("licencesViewAll");
    ASSERT_TRUE(focusedOn("licencesViewAll"));
    tap(XK_Return);
    ASSERT_TRUE(shows("licenceEntry_0"));
    const std::vector<GatheredPackage> packages = readGatheredPackages(gatheredLicencesPath());
    const auto qtBase = std::find_if(packages.begin(), packages.end(),
                                     [](const GatheredPackage& p) { return p.source == "qt6-base"; });
    ASSERT_NE(qtBase, packages.end());
    // The browser shows the registry's entries first and the packages after them in file order.
    // With 5 registry entries, the package at position 12 is row 17.
    const int index = int(LicenseRegistry::licenses().size() + (qtBase - packages.begin()));
    // A ListView creates items only around the visible part, so the row does not exist until the
    // list has been moved to it.
    QMetaObject::invokeMethod(item("licenceBrowserList"), "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, 2 /* ListView.Contain */));
    const QString row = QStringLiteral("licenceEntry_%1").arg(index);
    ASSERT_TRUE(shows(row));
    focus(row);
    ASSERT_TRUE(focusedOn(row));
    tap(XK_Return);

    ASSERT_TRUE(shows("licenceText"));
    QFile copyright("/usr/share/doc/libqt6core6/copyright");
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString whole = QString::fromUtf8(copyright.readAll());
    EXPECT_EQ(textOf("licenceText"), whole);
    ASSERT_TRUE(focusedOn("licenceText"));
    // Laid out in blocks of lines, the first of them at the top.
    QQuickItem* flick = item("remoteScrollableTextBlocks");
    ASSERT_TRUE(flick && flick->isVisible());
    const QStringList blocks = RemoteScroll().lineBlocks(whole);
    EXPECT_EQ(flick->property("count").toInt(), blocks.size());
    // itemAtIndex gives null until the block has been created, hence the polling.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(flick, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        return first && first->property("text").toString() == blocks.first();
    }));
    // The height also leaves room for the scrolling below, which would otherwise stop short at the
    // end of the text.
    ASSERT_GT(flick->property("contentHeight").toDouble(), 10 * flick->height()) << "the whole text is in reach";
    tap(XK_Down);
    EXPECT_TRUE(processEventsUntil([&] { return flick->property("contentY").toDouble() == 100; }));
    // XK_Next is Page Down. It moves by 500 where the arrow moves by 100, so from 100 the view
    // must arrive at 600.
    tap(XK_Next);
    EXPECT_TRUE(processEventsUntil([&] { return flick->property("contentY").toDouble() == 600; }));
    tap(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return item("licenceText") == nullptr; }));
    EXPECT_TRUE(focusedOn(row)) << "back on the row it came from";
}

} // namespace
} // namespace kestro::test
