// The app's build number: the text the build writes, and the number in this checkout.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "core/startup/build_number.h"

namespace kestro {
namespace {

TEST(BuildNumberTest, OnlyAnIntegerWithinTheIntRangeParses) {
    for (const auto& [text, parsed] : std::vector<std::pair<QString, std::optional<int>>>{
             {"1234", 1234}, {"-1", -1}, {"+7", 7}, {"2147483647", 2147483647},
             {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"", std::nullopt},
             {"-", std::nullopt}, {" 12", std::nullopt}, {"12a", std::nullopt},
             {"0x10", std::nullopt}, {"1.5", std::nullopt}}) {
        EXPECT_EQ(parseBuildNumber(text), parsed) << text.toStdString();
    }
}

TEST(BuildNumberTest, ACheckoutBuildsWithItsCommitCount) {
    if (!QFileInfo::exists(QStringLiteral(KESTRO_SOURCE_DIR "/.git")))
        GTEST_SKIP() << "not built from a git checkout";
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(KESTRO_SOURCE_DIR),
                                      QStringLiteral("rev-list"), QStringLiteral("--count"),
                                      QStringLiteral("HEAD")});
    ASSERT_TRUE(git.waitForFinished(10'000));
    const int count = QString::fromLatin1(git.readAllStandardOutput()).trimmed().toInt();
    // The tree may have moved on since the build; the number never runs ahead of it.
    EXPECT_GE(appBuildNumber(), 1);
    EXPECT_LE(appBuildNumber(), count);
}

} // namespace
} // namespace kestro
