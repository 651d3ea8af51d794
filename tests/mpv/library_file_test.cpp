// Finding a library as the loader would and reading its symbols from the file, against the real
// libmpv and libz and small files that only look like libraries.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <link.h>

#include "mpv/library_file.h"
#include "mpv/real_libmpv.h"
#include "support/temp_dir.h"

namespace kestro::velune {
namespace {

using test::EnvGuard;
using test::TempDir;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header of the real libz with its machine changed: a library of another kind.
QByteArray otherMachine() {
    QByteArray bytes =
        fileBytes(QFileInfo(*locateLibrary(QStringLiteral("libz.so.1"))).canonicalFilePath());
    ElfW(Ehdr) header{};
    std::memcpy(&header, bytes.constData(), sizeof header);
    header.e_machine = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

TEST(LibraryFileTest, LocatesAsTheLoaderWouldWithoutLoading) {
    EnvGuard env;
    env.unset("LD_LIBRARY_PATH");
    const std::optional<QString> mpv = locateLibrary(QStringLiteral("libmpv.so.2"));
    ASSERT_TRUE(mpv.has_value()) << "the loader's cache names libmpv";
    EXPECT_EQ(QFileInfo(*mpv).canonicalFilePath(), QFileInfo(kRealLibmpv).canonicalFilePath());
    EXPECT_EQ(locateLibrary(kRealLibmpv), kRealLibmpv) << "a path is taken as it is";

    TempDir temp;
    temp.writeFile(QStringLiteral("libnot.so.1"), "not a library at all");
    temp.writeFile(QStringLiteral("other/libz.so.1"), otherMachine());
    const QString copied = temp.writeFile(QStringLiteral("own/libz.so.1"),
                                          fileBytes(*locateLibrary(QStringLiteral("libz.so.1"))));
    struct Case {
        const char* name;
        QString searched; // LD_LIBRARY_PATH
        std::optional<QString> expected;
        const char* why;
    };
    const Case cases[] = {
        {"libmpv-none.so.9", {}, std::nullopt, "no such library"},
        {"/nonexistent/libmpv.so.2", {}, std::nullopt, "no such file"},
        {"", {}, std::nullopt, "an empty name"},
        {"libnot.so.1", temp.path(), std::nullopt, "a file that is no shared object"},
        {"libz.so.1",
         temp.path() + QStringLiteral("/own:") + temp.path() + QStringLiteral("/other"), copied,
         "LD_LIBRARY_PATH comes before the cache"},
        {"libz.so.1",
         temp.path() + QStringLiteral("/other;") + temp.path() + QStringLiteral("/own"), copied,
         "a library for another machine is skipped, as the loader skips it"},
    };
    for (const Case& c : cases) {
        if (c.searched.isEmpty())
            env.unset("LD_LIBRARY_PATH");
        else
            env.set("LD_LIBRARY_PATH", c.searched);
        EXPECT_EQ(locateLibrary(QString::fromUtf8(c.name)), c.expected) << c.why;
    }
    // With only the other machine's copy ahead of it, the cache's own libz is found.
    env.set("LD_LIBRARY_PATH", temp.path() + QStringLiteral("/other"));
    const std::optional<QString> system = locateLibrary(QStringLiteral("libz.so.1"));
    ASSERT_TRUE(system.has_value());
    EXPECT_FALSE(system->startsWith(temp.path())) << qPrintable(*system);
}

TEST(LibraryFileTest, ReadsOnlyTheSymbolsALibraryDefines) {
    const std::optional<QSet<QByteArray>> mpv = definedSymbols(kRealLibmpv);
    ASSERT_TRUE(mpv.has_value());
    EXPECT_TRUE(mpv->contains("mpv_create"));
    EXPECT_TRUE(mpv->contains("mpv_render_context_create"));
    // libmpv calls FFmpeg, which it does not define.
    EXPECT_FALSE(mpv->contains("avformat_open_input"));

    const std::optional<QSet<QByteArray>> z =
        definedSymbols(*locateLibrary(QStringLiteral("libz.so.1")));
    ASSERT_TRUE(z.has_value());
    EXPECT_TRUE(z->contains("inflate"));
    EXPECT_FALSE(z->contains("mpv_create"));

    // What is not a whole shared object of this machine gives nothing rather than a guess.
    TempDir temp;
    const QByteArray real = fileBytes(kRealLibmpv);
    EXPECT_EQ(definedSymbols(temp.writeFile(QStringLiteral("cut.so"), real.left(4096))),
              std::nullopt)
        << "the section table lies past the end";
    EXPECT_EQ(definedSymbols(temp.writeFile(QStringLiteral("other.so"), otherMachine())),
              std::nullopt);
    EXPECT_EQ(definedSymbols(temp.writeFile(QStringLiteral("text.so"), "hello")), std::nullopt);
    EXPECT_EQ(definedSymbols(temp.writeFile(QStringLiteral("empty.so"), {})), std::nullopt);
    EXPECT_EQ(definedSymbols(temp.filePath(QStringLiteral("absent.so"))), std::nullopt);
}

} // namespace
} // namespace kestro::velune
