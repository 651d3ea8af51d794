/*
 * Asks the plug-in for free bytes through a messenger owned by the fixture and checks both the
 * answers and the error replies. With the default query the number is held against direct statvfs
 * readings of a temporary folder; with a scripted query the choice between two reported capacities
 * is tested without touching a disk. A plug-in must be registered before a call, and registering
 * again replaces the query in use.
 */
#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "channel_call.h"
#include "host/plugins/storage_info_plugin.h"
#include "support/temp_dir.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace kestro {
namespace {

using test::callChannel;
using test::ChannelReply;

const QString kStorageChannel = QString::fromLatin1(StorageInfoPlugin::kChannelName);

qint64 statvfsBytes(const QString& path) {
    struct statvfs info {};
    EXPECT_EQ(::statvfs(QFile::encodeName(path).constData(), &info), 0);
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize: 1000 blocks
    // of 4096 bytes give 4,096,000. Both are widened first so that the product is computed in 64
    // bits. If statvfs fails, the zeroed struct gives 0 along with the failed expectation.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

class StorageInfoPluginTest : public ::testing::Test {
protected:
    void registerPlugin(VolumeSpace::Query query = VolumeSpace::statvfsQuery) {
        StorageInfoPlugin::registerWith(registry.registrarFor(QStringLiteral("StorageInfoPlugin")),
                                        std::move(query));
    }

    ChannelReply availableBytes(const QVariant& arguments) {
        return callChannel(messenger, kStorageChannel, QStringLiteral("availableBytes"), arguments);
    }

    // The answer lies between two direct readings, give or take what other processes
    // write to the same volume meanwhile.
    void expectMeasures(const QString& path) {
        // Reads the temporary folder and not the path argument, so callers must pass a path on the
        // same volume.
        const qint64 before = statvfsBytes(temp.path());
        const ChannelReply reply = availableBytes(QVariantMap{{"path", path}});
        const qint64 after = statvfsBytes(temp.path());
        // A fatal assertion leaves this helper but not the test that called it, so later calls in
        // the test still run.
        ASSERT_EQ(reply.kind, ChannelReply::Kind::value) << reply.message.toStdString();
        ASSERT_EQ(reply.value.metaType().id(), QMetaType::LongLong);
        // 256 MiB, or 268,435,456 bytes, on either side of the two readings.
        const qint64 slack = 256LL * 1024 * 1024;
        EXPECT_GE(reply.value.toLongLong(), std::min(before, after) - slack);
        EXPECT_LE(reply.value.toLongLong(), std::max(before, after) + slack);
    }

    test::TempDir temp;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
};

TEST_F(StorageInfoPluginTest, AnswersTheFreeBytesOfTheVolumeOfAFolderOrAFile) {
    registerPlugin();
    expectMeasures(temp.path());
    expectMeasures(temp.writeFile(QStringLiteral("library.db"), "SQLite format 3"));
}

// The value has to be a string that starts with a slash. The byte array is refused although
// QVariant could convert it, and "~/tmp" is not expanded to a home folder.
TEST_F(StorageInfoPluginTest, RefusesAnythingButAnAbsolutePath) {
    registerPlugin();
    const QVariant cases[] = {
        QVariant(),
        QStringLiteral("/tmp"),
        QVariantList{QStringLiteral("/tmp")},
        QVariantMap{{"dir", "/tmp"}},
        QVariantMap{{"path", ""}},
        QVariantMap{{"path", "tmp"}},
        QVariantMap{{"path", "./tmp"}},
        QVariantMap{{"path", "~/tmp"}},
        QVariantMap{{"path", qint64(42)}},
        QVariantMap{{"path", QByteArray("/tmp")}},
        QVariantMap{{"path", QVariant()}},
    };
    for (const QVariant& arguments : cases) {
        const ChannelReply reply = availableBytes(arguments);
        EXPECT_EQ(reply.kind, ChannelReply::Kind::error);
        EXPECT_EQ(reply.code, "bad_args");
        EXPECT_EQ(reply.message, "availableBytes needs an absolute path");
        EXPECT_FALSE(reply.details.isValid());
    }
}

TEST_F(StorageInfoPluginTest, AFailingQueryAnswersFailedWithTheSystemText) {
    registerPlugin();
    const QString file = temp.writeFile(QStringLiteral("plain"), "x");
    // The first path has a missing parent (ENOENT), the second uses a regular file as a folder
    // (ENOTDIR). The expected messages are the C library's texts for these errors.
    const std::pair<QString, QString> cases[] = {
        {temp.filePath(QStringLiteral("missing/folder")), "No such file or directory"},
        {file + "/below", "Not a directory"},
    };
    for (const auto& [path, message] : cases) {
        const ChannelReply reply = availableBytes(QVariantMap{{"path", path}});
        EXPECT_EQ(reply.kind, ChannelReply::Kind::error);
        EXPECT_EQ(reply.code, "failed");
        EXPECT_EQ(reply.message, message);
        EXPECT_FALSE(reply.details.isValid());
    }
}

TEST_F(StorageInfoPluginTest, PrefersOpportunisticCapacityOnlyWhenAboveZero) {
    struct Case {
        VolumeCapacities capacities;
        std::optional<qint64> answer; // none: "failed"
    };
    // The first capacity wins when it is above zero, even a small one like 3. Zero, a negative
    // number or no value falls through to the second, where 0 is a proper answer: {0, 0} gives 0,
    // but {0, none} is an error.
    const Case cases[] = {
        {{7'000, 5'000}, 7'000},
        {{0, 5'000}, 5'000},
        {{-1, 5'000}, 5'000},
        {{std::nullopt, 5'000}, 5'000},
        {{0, 0}, 0},
        {{std::nullopt, 0}, 0},
        {{3, std::nullopt}, 3},
        {{0, std::nullopt}, std::nullopt},
        {{std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        QString asked;
        // The lambda keeps a reference to asked, which lives for one pass of the loop, so calls to
        // this plug-in have to stay within the same pass. The capacities are copied into it.
        registerPlugin([&asked, capacities = c.capacities](const QString& path) {
            asked = path;
            return capacities;
        });
        // The folder need not exist, because the scripted query takes the place of statvfs. The
        // path must reach it unchanged.
        const ChannelReply reply = availableBytes(QVariantMap{{"path", "/var/lib"}});
        EXPECT_EQ(asked, "/var/lib");
        if (c.answer) {
            ASSERT_EQ(reply.kind, ChannelReply::Kind::value);
            EXPECT_EQ(reply.value, QVariant(*c.answer));
        } else {
            EXPECT_EQ(reply.kind, ChannelReply::Kind::error);
            EXPECT_EQ(reply.code, "failed");
            EXPECT_EQ(reply.message, "The volume reports no available capacity");
        }
    }
}

TEST_F(StorageInfoPluginTest, OtherMethodNamesAreNotImplemented) {
    registerPlugin();
    // The argument sent along is a valid one, so the name alone is the reason for the refusal. The
    // first name differs from the real method just in its capital letter.
    for (const char* method : {"AvailableBytes", "totalBytes", ""}) {
        EXPECT_EQ(callChannel(messenger, kStorageChannel, QString::fromLatin1(method),
                              QVariantMap{{"path", "/"}})
                      .kind,
                  ChannelReply::Kind::notImplemented);
    }
}

} // namespace
} // namespace kestro
