/*
 * Sends synthetic key and mouse events to check the application-wide focus highlight, and checks
 * the width at which the TV layout starts. The target is a bare QObject, so the tracker has to
 * notice input for the whole application.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointingDevice>
#include <QSignalSpy>

#include "core/device/device_utils.h"
#include "presentation/theme/focus_highlight.h"
#include "presentation/theme/layout_tokens.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

void pressKey(QObject* target) {
    // sendEvent delivers before it returns, so the event can live on the stack and callers can
    // check the mode at once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void pressMouse(QObject* target) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

TEST(FocusRing, FollowsTheLastInputOfTheApplication) {
    auto& tracker = FocusHighlight::instance();
    QObject target;
    QSignalSpy changed(&tracker, &FocusHighlight::modeChanged);

    // The tracker is shared, so a key press first sets a known mode.
    pressKey(&target);
    EXPECT_EQ(tracker.mode(), FocusHighlightMode::traditional);
    EXPECT_TRUE(TVFocusTokens::showRing(false));

    pressMouse(&target);
    EXPECT_EQ(tracker.mode(), FocusHighlightMode::touch);
    EXPECT_FALSE(TVFocusTokens::showRing(false));
    // a TV always shows the ring
    EXPECT_TRUE(TVFocusTokens::showRing(true));

    const int before = changed.count();
    pressMouse(&target);
    EXPECT_EQ(changed.count(), before) << "an unchanged mode is not announced again";

    pressKey(&target);
    EXPECT_TRUE(TVFocusTokens::showRing(false));
    EXPECT_EQ(changed.count(), before + 1);
}

class TVLayout : public ::testing::Test {
protected:
    // Gives each test its own default device facts.
    ScopedInstance<DeviceFacts> freshFacts_{DeviceFacts{}};
};

TEST_F(TVLayout, StartsAtTwelveHundredOnADesktop) {
    // The limit is inclusive: 1199 is not a TV layout, 1200 is.
    EXPECT_FALSE(UIConstants::isTVLayout(QSizeF(1199, 800)));
    EXPECT_TRUE(UIConstants::isTVLayout(QSizeF(1200, 800)));
    EXPECT_TRUE(UIConstants::isTVLayout(QSizeF(2560, 1440)));
    EXPECT_FALSE(UIConstants::isTVLayout(QSizeF(960, 600)));
}

} // namespace
} // namespace kestro
