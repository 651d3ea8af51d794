// The engine's configuration folder as a mirror of the bundled fonts: hard links where they can
// be made, copies where they cannot, and nothing else mpv or libass could read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "core/storage/bundled_subtitle_fonts.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

struct stat facts(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(BundledSubtitleFontsTest, TheFolderLiesBesideTheBinaries) {
    EXPECT_EQ(bundledSubtitleFontsDirectory(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/kestro/mpv/fonts")));
    // The build puts the Regular collection there as a real file.
    const QString font = bundledSubtitleFontsDirectory() + QStringLiteral("/NotoSansCJK-Regular.ttc");
    EXPECT_TRUE(S_ISREG(facts(font).st_mode));
    EXPECT_EQ(facts(font).st_size, 19'484'784);
}

TEST(BundledSubtitleFontsTest, TheEngineFolderHoldsOnlyLinksToTheBundledFonts) {
    test::TempDir dir;
    const QString bundled = dir.makeDir(QStringLiteral("bundled"));
    dir.writeFile(QStringLiteral("bundled/A.ttc"), "collection");
    dir.writeFile(QStringLiteral("bundled/B.otf"), "face");
    dir.writeFile(QStringLiteral("bundled/.hidden.ttf"), "dot file");
    dir.makeDir(QStringLiteral("bundled/sub"));
    QFile::link(dir.filePath(QStringLiteral("bundled/A.ttc")),
                dir.filePath(QStringLiteral("bundled/link.ttf")));

    const QString engine = dir.filePath(QStringLiteral("engine_config"));
    // What an earlier run or someone else left: settings mpv would read, a stale copy, a
    // stray font and a link to a font outside.
    dir.writeFile(QStringLiteral("engine_config/mpv.conf"), "sub-font=Comic Sans");
    dir.writeFile(QStringLiteral("engine_config/scripts/x.lua"), "os.exit()");
    dir.writeFile(QStringLiteral("engine_config/fonts/B.otf"), "older");
    dir.writeFile(QStringLiteral("engine_config/fonts/Stray.ttf"), "stray");
    dir.writeFile(QStringLiteral("outside.ttf"), "outside");
    QFile::link(dir.filePath(QStringLiteral("outside.ttf")),
                dir.filePath(QStringLiteral("engine_config/fonts/A.ttc")));
    ::chmod(QFile::encodeName(engine).constData(), 0755);

    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    EXPECT_EQ(entries(engine), QStringList{QStringLiteral("fonts")});
    EXPECT_EQ(facts(engine).st_mode & 07777, 0700u);
    EXPECT_EQ(facts(engine + QStringLiteral("/fonts")).st_mode & 07777, 0700u);
    EXPECT_EQ(entries(engine + QStringLiteral("/fonts")),
              (QStringList{QStringLiteral("A.ttc"), QStringLiteral("B.otf")}));
    for (const QString& name : {QStringLiteral("A.ttc"), QStringLiteral("B.otf")}) {
        const struct stat link = facts(engine + QStringLiteral("/fonts/") + name);
        const struct stat source = facts(bundled + QStringLiteral("/") + name);
        EXPECT_TRUE(S_ISREG(link.st_mode)) << name.toStdString();
        EXPECT_EQ(link.st_ino, source.st_ino) << name.toStdString();
    }

    // Run again after the bundle changed: the removed font goes, the others stay linked.
    QFile::remove(bundled + QStringLiteral("/B.otf"));
    const ino_t linked = facts(engine + QStringLiteral("/fonts/A.ttc")).st_ino;
    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    EXPECT_EQ(entries(engine + QStringLiteral("/fonts")), QStringList{QStringLiteral("A.ttc")});
    EXPECT_EQ(facts(engine + QStringLiteral("/fonts/A.ttc")).st_ino, linked);

    // No bundle at all leaves an empty fonts folder.
    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, dir.filePath(QStringLiteral("missing"))),
              std::nullopt);
    EXPECT_TRUE(entries(engine + QStringLiteral("/fonts")).isEmpty());
}

TEST(BundledSubtitleFontsTest, AcrossFileSystemsTheFontsAreCopied) {
    test::TempDir dir;
    const QString bundled = dir.makeDir(QStringLiteral("bundled"));
    dir.writeFile(QStringLiteral("bundled/A.ttc"), "collection");
    QTemporaryDir other(QStringLiteral("/dev/shm/kestro-fonts-XXXXXX"));
    if (!other.isValid() || facts(other.path()).st_dev == facts(bundled).st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString engine = other.filePath(QStringLiteral("engine_config"));

    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    const QString copy = engine + QStringLiteral("/fonts/A.ttc");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("collection"));
    EXPECT_EQ(entries(engine + QStringLiteral("/fonts")), QStringList{QStringLiteral("A.ttc")});
    EXPECT_EQ(facts(copy).st_mode & 0777, 0600u);

    // An unchanged copy is kept; one whose source changed is made again.
    const ino_t copied = facts(copy).st_ino;
    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    EXPECT_EQ(facts(copy).st_ino, copied);
    dir.writeFile(QStringLiteral("bundled/A.ttc"), "a newer collection");
    EXPECT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a newer collection"));
}

} // namespace
} // namespace kestro
