#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "core/logging/debug_console.h"
#include "domain/sources/secure_bookmark/secure_bookmark_channel.h"
#include "support/run_task.h"
#include "toolkit/method_channel.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// A native side whose answer the test sets: a value, or an error with code and message.
class SecureBookmarkChannelTest : public ::testing::Test {
protected:
    void TearDown() override { channel.setMethodCallHandler(nullptr); }

    void answer(QVariant value) {
        channel.setMethodCallHandler([this, value](const MethodCall& call, MethodResult result) {
            calls.append(call);
            result.success(value);
        });
    }
    void answerError(QString message) {
        channel.setMethodCallHandler([this, message](const MethodCall& call, MethodResult result) {
            calls.append(call);
            result.error(QStringLiteral("bookmark_error"), message);
        });
    }

    MethodChannel channel{QString::fromLatin1(SecureBookmarkChannel::kChannelName)};
    QList<MethodCall> calls;
    QStringList debugLines;
    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[this](const QString& line) { debugLines.append(line); }}};
};

TEST_F(SecureBookmarkChannelTest, CallsCarryTheirArgumentMaps) {
    answer(QVariantMap{{"success", true}});
    runTask(SecureBookmarkChannel::saveBookmark("/media/films"));
    runTask(SecureBookmarkChannel::startAccessing("S1NCTQ=="));
    runTask(SecureBookmarkChannel::stopAccessing("/media/films"));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].method, "saveBookmark");
    EXPECT_EQ(calls[0].arguments, QVariant(QVariantMap{{"path", "/media/films"}}));
    EXPECT_EQ(calls[1].method, "startAccessing");
    EXPECT_EQ(calls[1].arguments, QVariant(QVariantMap{{"bookmarkData", "S1NCTQ=="}}));
    EXPECT_EQ(calls[2].method, "stopAccessing");
    EXPECT_EQ(calls[2].arguments, QVariant(QVariantMap{{"path", "/media/films"}}));
    EXPECT_TRUE(debugLines.isEmpty());
}

TEST_F(SecureBookmarkChannelTest, SaveRepliesMapOntoTheResult) {
    struct Case {
        const char* name;
        std::function<void()> native;
        BookmarkSaveResult expected;
    };
    const Case cases[] = {
        {"success",
         [&] {
             answer(QVariantMap{{"success", true}, {"bookmarkData", "QUJD"}});
         },
         {true, QStringLiteral("QUJD"), std::nullopt}},
        {"native failure",
         [&] {
             answer(QVariantMap{{"success", false}, {"error", "Failed to create bookmark"}});
         },
         {false, std::nullopt, QStringLiteral("Failed to create bookmark")}},
        {"no success key",
         [&] {
             answer(QVariantMap{{"bookmarkData", "QUJD"}});
         },
         {false, QStringLiteral("QUJD"), std::nullopt}},
        {"no reply",
         [&] { answer(QVariant()); },
         {false, std::nullopt, QStringLiteral("No response from native code")}},
        {"platform error",
         [&] { answerError("denied"); },
         {false, std::nullopt, QStringLiteral("denied")}},
        {"platform error without message",
         [&] { answerError(QString()); },
         {false, std::nullopt, QStringLiteral("Unknown error")}},
        {"not a map",
         [&] { answer(QStringLiteral("QUJD")); },
         {false, std::nullopt, QStringLiteral("The reply of type QString is not a map")}},
        {"flag of the wrong type",
         [&] {
             answer(QVariantMap{{"success", "yes"}});
         },
         {false, std::nullopt,
          QStringLiteral("The reply's \"success\" of type QString is not a boolean")}},
    };
    for (const Case& c : cases) {
        c.native();
        EXPECT_EQ(runTask(SecureBookmarkChannel::saveBookmark("/x")), c.expected) << c.name;
    }
}

TEST_F(SecureBookmarkChannelTest, AccessRepliesMapOntoTheResult) {
    BookmarkAccessResult renewed;
    renewed.success = true;
    renewed.path = "/media";
    renewed.isStale = true;
    renewed.newBookmarkData = "TkVX";
    BookmarkAccessResult notStale;
    notStale.success = true;
    notStale.path = "/media";
    BookmarkAccessResult failed;
    failed.error = "Failed to resolve bookmark: gone";
    BookmarkAccessResult noReply;
    noReply.error = "No response from native code";
    BookmarkAccessResult platform;
    platform.error = "Unknown error";

    struct Case {
        const char* name;
        std::function<void()> native;
        BookmarkAccessResult expected;
    };
    const Case cases[] = {
        {"stale and renewed",
         [&] {
             answer(QVariantMap{{"success", true},
                                {"path", "/media"},
                                {"isStale", true},
                                {"newBookmarkData", "TkVX"}});
         },
         renewed},
        // A reply without isStale reads as not stale.
        {"no isStale",
         [&] {
             answer(QVariantMap{{"success", true}, {"path", "/media"}});
         },
         notStale},
        {"no success key",
         [&] {
             answer(QVariantMap{{"error", "Failed to resolve bookmark: gone"}});
         },
         failed},
        {"no reply", [&] { answer(QVariant()); }, noReply},
        {"platform error without message", [&] { answerError(QString()); }, platform},
    };
    for (const Case& c : cases) {
        c.native();
        EXPECT_EQ(runTask(SecureBookmarkChannel::startAccessing("QUJD")), c.expected) << c.name;
    }
}

TEST_F(SecureBookmarkChannelTest, WithoutANativeHandlerEveryCallFailsQuietly) {
    const QString missing = QStringLiteral("No implementation found for method %1 on channel "
                                           "com.kestro.secure_bookmark");
    const BookmarkSaveResult saved = runTask(SecureBookmarkChannel::saveBookmark("/x"));
    EXPECT_EQ(saved, (BookmarkSaveResult{false, std::nullopt, missing.arg("saveBookmark")}));
    const BookmarkAccessResult access = runTask(SecureBookmarkChannel::startAccessing("QUJD"));
    EXPECT_FALSE(access.success);
    EXPECT_FALSE(access.isStale);
    EXPECT_EQ(access.error, missing.arg("startAccessing"));

    runTask(SecureBookmarkChannel::stopAccessing("/x"));
    EXPECT_EQ(debugLines, QStringList({"[SecureBookmark] stopAccessing error: " +
                                       missing.arg("stopAccessing")}));
}

} // namespace
} // namespace kestro
