/*
 * Checks that Wakelock holders share one count and that a ScreenSaverInhibitor turns that count
 * into requests to a fake screen saver on a private bus. Holders change the static count at once,
 * while the bus answers later, so the tests run the event loop before they look at the screen
 * saver. The inhibitor is installed in Wakelock before a holder is enabled and taken out again
 * before it is destroyed.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <memory>
#include <optional>

#include "support/fake_screen_saver.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "video/utils/screen_saver_inhibitor.h"
#include "video/utils/wakelock.h"

namespace kestro::velune {
namespace {

// A private session bus, the app's connection to it and, on demand, the screen saver on a
// connection of its own.
class WakelockTest : public test::TempDirTest {
protected:
    void SetUp() override {
        bus.emplace(temp.path());
        ASSERT_TRUE(bus->started());
        inhibitor = std::make_unique<ScreenSaverInhibitor>(bus->appBus());
        Wakelock::setInhibitor(inhibitor.get());
    }

    void TearDown() override {
        // The static pointer is cleared before its object goes, and the inhibitor goes before the
        // bus whose connection it was given.
        Wakelock::setInhibitor(nullptr);
        inhibitor.reset();
        bus.reset();
    }

    void startScreenSaver() { ASSERT_TRUE(bus->startScreenSaver()); }

    bool settles(const std::function<bool()>& predicate) {
        return test::processEventsUntil(predicate, std::chrono::seconds(5));
    }

    std::optional<test::ScreenSaverBus> bus;
    std::unique_ptr<ScreenSaverInhibitor> inhibitor;
    test::FakeScreenSaver& screenSaver() { return bus->screenSaver; }
};

TEST_F(WakelockTest, KeepsTheScreenOnWhileAnyHolderIsEnabled) {
    startScreenSaver();
    auto first = std::make_unique<Wakelock>();
    Wakelock second;
    first->enable();
    first->enable();
    EXPECT_EQ(Wakelock::enabledCount(), 1) << "enabling twice counts once";
    ASSERT_TRUE(settles([&] { return inhibitor->inhibited(); }));
    EXPECT_EQ(screenSaver().held.size(), 1);
    EXPECT_EQ(screenSaver().application, QStringLiteral("Kestro"));

    // Enabling the second holder first takes the count from 1 to 2 and then back to 1, so it never
    // touches 0 and no release is due.
    second.enable();
    first.reset(); // an enabled holder going away gives up its share
    EXPECT_EQ(Wakelock::enabledCount(), 1);
    // A call that must not come cannot be waited for, so a fixed time lets a stray one arrive.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(inhibitor->inhibited());
    EXPECT_EQ(screenSaver().inhibits, 1);
    EXPECT_EQ(screenSaver().uninhibits, 0);

    second.disable();
    second.disable();
    EXPECT_EQ(Wakelock::enabledCount(), 0);
    ASSERT_TRUE(settles([&] { return !inhibitor->inhibited(); }));
    EXPECT_TRUE(screenSaver().held.isEmpty());
    EXPECT_EQ(screenSaver().uninhibits, 1);
}

TEST_F(WakelockTest, ReleasesAnInhibitionThatAnswersAfterTheHoldersLeft) {
    startScreenSaver();
    {
        // The block runs no event loop of its own, so the holder can be gone before the first
        // answer is handled.
        Wakelock holder;
        holder.enable();
        holder.disable();
        holder.enable();
    }
    ASSERT_TRUE(settles([&] { return screenSaver().inhibits == 1 && screenSaver().uninhibits == 1; }));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(inhibitor->inhibited());
    EXPECT_TRUE(screenSaver().held.isEmpty());
    EXPECT_EQ(screenSaver().inhibits, 1);
}

TEST_F(WakelockTest, DoesNothingWithoutAScreenSaverAndUsesOneThatAppearsLater) {
    Wakelock holder;
    holder.enable();
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(inhibitor->inhibited());
    holder.disable();

    startScreenSaver();
    holder.enable();
    ASSERT_TRUE(settles([&] { return inhibitor->inhibited(); }));
    EXPECT_EQ(screenSaver().held.size(), 1);
    holder.disable();
    ASSERT_TRUE(settles([&] { return screenSaver().held.isEmpty(); }));
}

TEST(ScreenSaverInhibitorTest, WithoutABusAskingIsANoOp) {
    ScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestro-bus"), QStringLiteral("kestro-dead-bus")));
    // awake() keeps what was asked for, inhibited() what was granted; on a dead connection the two
    // differ.
    inhibitor.setAwake(true);
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(inhibitor.awake());
    EXPECT_FALSE(inhibitor.inhibited());
    inhibitor.setAwake(false);
    EXPECT_FALSE(inhibitor.inhibited());
}

} // namespace
} // namespace kestro::velune
