/*
 * Checks what the device layer answers on a desktop: the performance record, the device type
 * derived from a screen size, the orientations that follow from it, and the calls that have no
 * effect here. The facts, the settings launcher and the console sink are process-wide, so the
 * tests swap in fresh ones through ScopedInstance. Within one set of facts the first size asked
 * about decides the type, which makes the order of the questions part of what is tested.
 * Coroutines are run to completion with QCoro::waitFor, so each check sees a finished result.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>

#include "core/device/cinema_haptics.h"
#include "core/device/device_utils.h"
#include "core/device/local_network_permission.h"
#include "core/logging/debug_console.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using O = DeviceOrientation;

class DeviceFactsTest : public ::testing::Test {
protected:
    // Gives each test facts that are neither initialized nor fixed to a type, whatever ran before
    // it in the process.
    ScopedInstance<DeviceFacts> freshFacts_{DeviceFacts{}};
};

TEST_F(DeviceFactsTest, InitializeSetsTheDesktopRecord) {
    // Shows that the record checked below comes from initialize and was not already there.
    EXPECT_FALSE(DeviceUtils::performanceInfo().has_value());
    QCoro::waitFor(DeviceUtils::initialize());
    ASSERT_TRUE(DeviceUtils::performanceInfo().has_value());
    const DevicePerformanceInfo& info = *DeviceUtils::performanceInfo();
    EXPECT_EQ(info, (DevicePerformanceInfo{4096, false, 0, 0, true}));
    EXPECT_EQ(info.toString(), QStringLiteral("DevicePerformanceInfo(RAM: 4096MB, isLowRam: "
                                              "false, MPC: 0, SDK: 0, isHighPerf: true)"));
    // A desktop is never a TV, whatever its size.
    EXPECT_FALSE(DeviceUtils::isTV(QSizeF(3840, 2160)));
}

// The shorter side decides, with 600 as the limit: 800x599 is a phone, while 1024x600 and 600x1024
// are both tablets. The later size would give the other answer if asked first, so an unchanged
// type proves that the first one was kept. Even an empty size fixes the type, as phone.
TEST_F(DeviceFactsTest, TheFirstQuestionFixesTheType) {
    struct Case {
        QSizeF first;
        QSizeF later;
        DeviceType type;
        QList<O> orientations;
    };
    const Case cases[] = {
        {QSizeF(800, 599), QSizeF(1200, 800), DeviceType::phone, {O::portraitUp, O::portraitDown}},
        {QSizeF(1024, 600),
         QSizeF(300, 300),
         DeviceType::tablet,
         {O::landscapeLeft, O::landscapeRight}},
        {QSizeF(600, 1024),
         QSizeF(300, 300),
         DeviceType::tablet,
         {O::landscapeLeft, O::landscapeRight}},
        {QSizeF(0, 0), QSizeF(960, 600), DeviceType::phone, {O::portraitUp, O::portraitDown}},
    };
    for (const Case& c : cases) {
        // Replaces the fixture's facts for this case; without it, the type fixed by the first case
        // would answer for all the others.
        ScopedInstance<DeviceFacts> freshFacts{DeviceFacts{}};
        QCoro::waitFor(DeviceUtils::initialize());
        // This has to be the first size question after the reset, since it is the one that fixes
        // the type.
        EXPECT_EQ(DeviceUtils::getDeviceType(c.first), c.type) << c.first.width();
        EXPECT_EQ(DeviceUtils::getDeviceType(c.later), c.type) << "after a resize";
        const bool large = c.type != DeviceType::phone;
        EXPECT_EQ(DeviceUtils::isLargeScreen(c.later), large);
        EXPECT_EQ(DeviceUtils::isTablet(c.later), c.type == DeviceType::tablet);
        EXPECT_EQ(DeviceUtils::isPhone(c.later), c.type == DeviceType::phone);
        EXPECT_FALSE(DeviceUtils::isTV(c.later));
        EXPECT_EQ(DeviceUtils::getDefaultOrientations(c.later), c.orientations);
    }
}

TEST_F(DeviceFactsTest, SetDefaultOrientationRequestsTheDefaultList) {
    // Starts from all four orientations, so the check below can tell a replaced list from one left
    // alone. 1280x800 has a shorter side of 800, hence a tablet and landscape only.
    QCoro::waitFor(setPreferredOrientations(
        {O::portraitUp, O::portraitDown, O::landscapeLeft, O::landscapeRight}));
    QCoro::waitFor(DeviceUtils::setDefaultOrientation(QSizeF(1280, 800)));
    EXPECT_EQ(preferredOrientations(), (QList<O>{O::landscapeLeft, O::landscapeRight}));
}

// Apart from the empty display info, passing here means only that the calls return without
// throwing.
TEST_F(DeviceFactsTest, PlatformServicesWithoutEffectHere) {
    EXPECT_TRUE(QCoro::waitFor(DeviceUtils::getDisplayInfo()).isEmpty());
    QCoro::waitFor(DeviceUtils::setImeEditorProxy());
    CinemaHaptics::light();
    CinemaHaptics::medium();
    CinemaHaptics::selection();
}

TEST(LocalNetworkPermission, OpensNothingOnLinux) {
    // An empty launcher has no function to call, and the answer is then false.
    ScopedInstance<LocalNetworkSettingsLauncher> launcher{LocalNetworkSettingsLauncher{}};
    EXPECT_FALSE(QCoro::waitFor(LocalNetworkPermission::openSettings()));
}

TEST(LocalNetworkPermission, AnswersTheLauncherAndTurnsAThrowIntoFalse) {
    QUrl opened;
    ScopedInstance<LocalNetworkSettingsLauncher> launcher{
        LocalNetworkSettingsLauncher{[&opened](const QUrl& url) {
            opened = url;
            return true;
        }}};
    EXPECT_TRUE(QCoro::waitFor(LocalNetworkPermission::openSettings()));
    EXPECT_EQ(opened.toString(), QStringLiteral("x-apple.systempreferences:com.apple.preference."
                                                "security?Privacy_LocalNetwork"));

    // Swaps the function inside the launcher already installed, so the next call takes the
    // throwing path.
    launcher->launch = [](const QUrl&) -> bool { throw std::runtime_error("no handler"); };
    QStringList lines;
    // Captures the console output, since the exception's text goes there and not to the caller.
    // The list is declared before the sink that refers to it, so it outlives it.
    ScopedInstance<DebugConsoleSink> sink{
        DebugConsoleSink{[&lines](const QString& line) { lines.append(line); }}};
    const bool answer = QCoro::waitFor(LocalNetworkPermission::openSettings());

    EXPECT_FALSE(answer);
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "[LocalNetworkPermission] openSettings failed: no handler")});
}

} // namespace
} // namespace kestro
