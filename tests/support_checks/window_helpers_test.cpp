/*
 * Checks the window helpers against real windows. QML is loaded into a fixture, shown and read
 * back as pixels, while a plain QQuickWindow is found, measured and closed through its window id.
 * Window and scene changes take effect later than the call that asks for them, so the tests wait
 * for a frame or poll with processEventsUntil before comparing.
 */
#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/x_window_helper.h"

using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

TEST(QmlWindowFixtureTest, LoadsShowsAndGrabsWhatIsOnScreen) {
    QmlWindowFixture view(QSize(200, 100));
    QQuickItem* root = view.loadSource(R"(
        import QtQuick
        Rectangle {
            property color fill: "red"
            color: fill
            Rectangle { x: 0; y: 0; width: 20; height: 20; color: "#0000ff" }
        })",
                                       {{QStringLiteral("fill"), QColor(Qt::green)}});
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(view.show());
    // The QML gives the root no size, so the 200 comes from the window.
    EXPECT_EQ(root->width(), 200);

    const QImage image = view.grab();
    ASSERT_FALSE(image.isNull());
    // This point lies outside the 20 by 20 blue square and shows the root's own colour. Green
    // rather than the red default means the initial property was applied.
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));

    root->setProperty("fill", QColor(Qt::yellow));
    // A changed property reaches the screen with a later frame; grabbing at once could still
    // return green.
    EXPECT_TRUE(view.waitForFrame());
    EXPECT_EQ(view.grab().pixelColor(100, 50), QColor(Qt::yellow));

    // The window's size carries over to the item.
    view.window().resize(300, 120);
    EXPECT_TRUE(processEventsUntil([&] { return root->width() == 300; }));
}

TEST(QmlWindowFixtureTest, ReachesTheAppModuleAndReportsBrokenComponents) {
    QmlWindowFixture view(QSize(64, 64));
    // The module's files and its plug-in are linked into every test binary.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/qt/qml/Kestro/KestroApp.qml")));
    EXPECT_NE(view.loadSource("import QtQuick\nimport Kestro\nItem {}"), nullptr)
        << view.errors().toStdString();

    // A broken component fails the test that loads it; here that failure is the point.
    struct Case {
        const char* name;
        // Kept as a callable so that loading happens inside the capture below, where the failure
        // it records can be intercepted.
        std::function<QQuickItem*()> load;
        QString errorPart;
    };
    // The cases break at different points: a property that does not exist, a type with no file,
    // and a valid object that cannot serve as an Item.
    const Case cases[] = {
        {"bad property",
         [&] { return view.loadSource("import QtQuick\nRectangle { colour: 'red' }"); },
         QStringLiteral("colour")},
        {"missing type", [&] { return view.loadType(QStringLiteral("NoSuchKestroType")); },
         QStringLiteral("qrc:/qt/qml/Kestro/NoSuchKestroType.qml")},
        {"not an item", [&] { return view.loadSource("import QtQml\nQtObject {}"); },
         QStringLiteral("not an Item")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter capture(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            // A mismatch here is captured as well instead of printed, so it can show only through
            // the checks after the scope.
            EXPECT_EQ(c.load(), nullptr);
        }
        // The capture has ended by now, so failures of these two checks reach the real reporter.
        EXPECT_EQ(failures.size(), 1);
        EXPECT_NE(view.errors().indexOf(c.errorPart), -1) << view.errors().toStdString();
    }
}

TEST(XWindowHelperTest, FindsReadsAndClosesTopLevelWindows) {
    XWindowHelper x;
    QQuickWindow window;
    // The check mark lies outside Latin-1, so finding and reading this title also exercises its
    // text encoding.
    window.setTitle(QStringLiteral("Kestro helper check ✓"));
    window.setMinimumSize(QSize(320, 200));
    window.resize(400, 300);
    window.setPosition(30, 40);
    window.show();

    const auto found = x.waitForTitle(window.title(), 5s);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, XWindowId(window.winId()));
    EXPECT_EQ(x.findByPid(QCoreApplication::applicationPid()), found);
    EXPECT_EQ(x.title(*found), window.title());
    EXPECT_EQ(x.minimumSize(*found), QSize(320, 200));
    // Polled because a window manager may still move or size the window after it has appeared.
    EXPECT_TRUE(processEventsUntil([&] { return x.geometry(*found) == QRect(30, 40, 400, 300); }))
        << "geometry was " << x.geometry(*found).width() << "x" << x.geometry(*found).height();
    EXPECT_TRUE(x.acceptsDeleteWindow(*found));

    ASSERT_TRUE(x.sendDeleteWindow(*found));
    // The message only asks the window to close, and Qt acts on it from the event loop.
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));

    // A window that has gone away answers nothing instead of ending the process.
    const XWindowId gone = *found;
    window.destroy();
    EXPECT_TRUE(processEventsUntil([&] { return !x.exists(gone); }));
    EXPECT_EQ(x.minimumSize(gone), std::nullopt);
    EXPECT_TRUE(x.title(gone).isEmpty());
}

} // namespace
