/*
 * Runs the operations of SparkleUpdateChannel against a scripted handler on the shared
 * BinaryMessenger and checks both the returned values and the debug lines they leave. A test first
 * installs a handler, or none, then runAll() takes each operation to its end in a fixed order. The
 * lines reach a list at namespace scope through the console sink, while the received calls are
 * recorded in the fixture. Checks by index on either list rely on the order in runAll().
 */
#include <QVariantMap>
#include <gtest/gtest.h>

#include "core/logging/debug_console.h"
#include "domain/update/sparkle_update_channel.h"
#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

const QString kChannel = QString::fromLatin1(SparkleUpdateChannel::kChannelName);

// Outlives each fixture, so SetUp() has to empty it or lines from an earlier test would be
// counted.
QStringList capturedLines;

// The client against a native side that the test scripts.
class SparkleUpdateChannelTest : public ::testing::Test {
protected:
    void SetUp() override { capturedLines.clear(); }
    void TearDown() override {
        // The messenger outlives the fixture, and handlers that record calls capture this. Left
        // installed, such a handler would point to a destroyed fixture and answer in the next
        // test.
        BinaryMessenger::instance().setMethodCallHandler(kChannel, nullptr);
    }

    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[](const QString& line) { capturedLines.append(line); }}};

    // Every call is answered with `answer`; the calls are recorded.
    void answerWith(std::function<void(const MethodResult&)> answer) {
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [this, answer](const MethodCall& call, MethodResult result) {
                calls.append(call);
                answer(result);
            });
    }

    // runAll() fills this by position, so reordering the four bools would still compile but swap
    // their meaning.
    struct Outcomes {
        std::optional<QString> date;
        bool automatic, canCheck, set, check;
    };
    Outcomes runAll() {
        // Braced initialisation evaluates left to right, so the operations run in exactly this
        // order. The prefixes in expectOneLineEach() and the indexes into calls depend on it.
        return {test::runTask(SparkleUpdateChannel::getLastUpdateCheckDate()),
                test::runTask(SparkleUpdateChannel::getAutomaticChecksEnabled()),
                test::runTask(SparkleUpdateChannel::canCheckForUpdates()),
                test::runTask(SparkleUpdateChannel::setAutomaticChecksEnabled(true)),
                test::runTask(SparkleUpdateChannel::checkForUpdates())};
    }

    void expectFallbacks(const Outcomes& outcomes) {
        EXPECT_EQ(outcomes.date, std::nullopt);
        EXPECT_FALSE(outcomes.automatic);
        EXPECT_FALSE(outcomes.canCheck);
        EXPECT_FALSE(outcomes.set);
        EXPECT_FALSE(outcomes.check);
    }

    // One debug line per operation, each beginning with that operation's prefix.
    void expectOneLineEach(const QString& containing) {
        const char* prefixes[] = {"[SparkleUpdate] getLastUpdateCheckDate error: ",
                                  "[SparkleUpdate] getAutomaticChecksEnabled error: ",
                                  "[SparkleUpdate] canCheckForUpdates error: ",
                                  "[SparkleUpdate] setAutomaticChecksEnabled error: ",
                                  "[SparkleUpdate] checkForUpdates error: "};
        // A fatal check, because the loop below would index past the end of a shorter list. It
        // leaves only this helper, not the calling test.
        ASSERT_EQ(capturedLines.size(), 5) << capturedLines.join(u'\n').toStdString();
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(capturedLines[i].startsWith(QString::fromLatin1(prefixes[i])))
                << capturedLines[i].toStdString();
            EXPECT_TRUE(capturedLines[i].contains(containing)) << capturedLines[i].toStdString();
        }
    }

    QList<MethodCall> calls;
};

TEST_F(SparkleUpdateChannelTest, WithoutANativeHandlerEveryOperationFallsBack) {
    expectFallbacks(runAll());
    expectOneLineEach(QStringLiteral("No implementation found for method"));
}

TEST_F(SparkleUpdateChannelTest, ErrorAnswersFallBackWithTheirText) {
    answerWith([](const MethodResult& result) {
        result.error(QStringLiteral("INVALID_ARGS"), QStringLiteral("Missing 'enabled' argument"));
    });
    expectFallbacks(runAll());
    expectOneLineEach(QStringLiteral("Missing 'enabled' argument"));
}

TEST_F(SparkleUpdateChannelTest, NotImplementedAnswersFallBack) {
    answerWith([](const MethodResult& result) { result.notImplemented(); });
    expectFallbacks(runAll());
    expectOneLineEach(QStringLiteral("No implementation found for method"));
}

TEST_F(SparkleUpdateChannelTest, NullAnswersAreFalseOrNoDateWithoutALine) {
    // A null answer gives the same values as a failure, so only the absence of debug lines tells
    // the two apart.
    answerWith([](const MethodResult& result) { result.success(QVariant()); });
    expectFallbacks(runAll());
    EXPECT_TRUE(capturedLines.isEmpty()) << capturedLines.join(u'\n').toStdString();
}

// Rules out lenient conversion: QVariant would turn the string "true", 1 and 1.0 into true, and 5
// into the text "5", yet each must count as a failure.
TEST_F(SparkleUpdateChannelTest, AnswersOfTheWrongTypeFallBack) {
    // {answer to the date, answer to the four bool methods}
    const std::pair<QVariant, QVariant> cases[] = {
        {true, QStringLiteral("true")},
        {qint64(5), qint64(1)},
        {1.0, 1.0},
        {QVariantMap{{"date", "2024-05-01T09:30:15Z"}}, QVariantMap{{"value", true}}},
    };
    for (const auto& answers : cases) {
        const QVariant& dateAnswer = answers.first;
        const QVariant& boolAnswer = answers.second;
        // Each round expects exactly five lines; without this the second round would find ten.
        capturedLines.clear();
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [dateAnswer, boolAnswer](const MethodCall& call, MethodResult result) {
                result.success(call.method == u"getLastUpdateCheckDate" ? dateAnswer : boolAnswer);
            });
        expectFallbacks(runAll());
        expectOneLineEach(QStringLiteral("answer of type"));
    }
}

TEST_F(SparkleUpdateChannelTest, PassesAnswersOnAndSendsTheDocumentedCalls) {
    BinaryMessenger::instance().setMethodCallHandler(
        kChannel, [this](const MethodCall& call, MethodResult result) {
            calls.append(call);
            if (call.method == u"getLastUpdateCheckDate") {
                result.success(QStringLiteral("not even a date"));
            } else {
                result.success(true);
            }
        });
    const Outcomes outcomes = runAll();
    EXPECT_EQ(outcomes.date, std::optional<QString>("not even a date")) << "passed on unparsed";
    EXPECT_TRUE(outcomes.automatic);
    EXPECT_TRUE(outcomes.canCheck);
    EXPECT_TRUE(outcomes.set);
    EXPECT_TRUE(outcomes.check);
    EXPECT_TRUE(capturedLines.isEmpty());

    ASSERT_EQ(calls.size(), 5);
    const char* methods[] = {"getLastUpdateCheckDate", "getAutomaticChecksEnabled",
                             "canCheckForUpdates", "setAutomaticChecksEnabled", "checkForUpdates"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].method, QString::fromLatin1(methods[i]));
        // Index 3 is setAutomaticChecksEnabled, the one operation that sends arguments. The others
        // must send an invalid QVariant, not an empty map.
        if (i != 3) {
            EXPECT_FALSE(calls[i].arguments.isValid()) << methods[i];
        }
    }
    EXPECT_EQ(calls[3].arguments.metaType().id(), QMetaType::QVariantMap);
    EXPECT_EQ(calls[3].arguments.toMap(), QVariantMap({{"enabled", true}}));
    // Checked apart from the map comparison, since QVariant can treat the number 1 as equal to
    // true.
    EXPECT_EQ(calls[3].arguments.toMap().value("enabled").metaType().id(), QMetaType::Bool);

    // Drops the five recorded calls so that the next one is at index 0. Sending false shows that
    // the argument follows the parameter and is not fixed at true.
    calls.clear();
    test::runTask(SparkleUpdateChannel::setAutomaticChecksEnabled(false));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments.toMap(), QVariantMap({{"enabled", false}}));
}

} // namespace
} // namespace kestro
