/*
 * Checks the largest size of the What's New box for window sizes on both sides of each layout
 * limit, then for a TV device in a small window.
 */
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "presentation/widgets/release_notes/whats_new_dialog.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

TEST(WhatsNewDialogSizeTest, TheBoxFollowsTheWindowClass) {
    // The width never exceeds the window: 400 wide gives 400, not 460.
    const struct {
        QSizeF window;
        double width;
        double height;
    } cases[] = {
        {{1300, 800}, 560, 680},  // the TV layout from 1200 wide
        {{700, 900}, 500, 630},   // portrait from 600 wide: 70 % of the height
        {{599, 400}, 460, 340},   // narrow landscape
        {{400, 800}, 400, 560},   // narrow portrait
        {{600, 600}, 500, 420},   // square counts as portrait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.width() << "x" << c.window.height());
        // Default device facts make the result depend on the window alone.
        ScopedInstance<DeviceFacts> fresh{DeviceFacts{}};
        const QSizeF size = whatsNewDialogMaxSize(c.window);
        EXPECT_DOUBLE_EQ(size.width(), c.width);
        EXPECT_DOUBLE_EQ(size.height(), c.height);
    }
    DeviceFacts tv;
    tv.isTV = true;
    ScopedInstance<DeviceFacts> facts{tv};
    // 800 is below the 1200 limit, so only the device facts can give 560.
    EXPECT_DOUBLE_EQ(whatsNewDialogMaxSize({800, 450}).width(), 560) << "a TV device takes the TV layout";
}

} // namespace
} // namespace kestro
