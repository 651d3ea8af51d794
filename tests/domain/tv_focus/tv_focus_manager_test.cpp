/*
 * Checks a TV focus manager in three settings: the navigation cooldown against a scripted clock,
 * focus by published name in a small QML scene, and its lifetime inside a provider container. The
 * scene tests compare two separate things, the item that really holds the window's focus and the
 * item the manager calls current, because the two can differ. Registering a name or updating the
 * current item leaves the real focus where it is; a granted request by name changes both.
 */
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "domain/tv_focus/qml_scene_test.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "support/scripted_clock.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

TEST(TVFocusManagerTest, TheNavigationCooldownRunsFiveHundredMillisecondsOnTheMonotonicClock) {
    // The manager is never handed this clock, so the scripted clock takes effect simply by being
    // alive while the test runs.
    test::ScriptedClock clock;
    TVFocusManager manager;
    EXPECT_FALSE(manager.isInNavigationCooldown()) << "no navigation marked yet";

    manager.markNavigation();
    EXPECT_TRUE(manager.isInNavigationCooldown());
    // The cooldown is half open: at 499,999 µs it still holds, and one more microsecond, exactly
    // 500,000, ends it.
    clock.advance(499'999us);
    EXPECT_TRUE(manager.isInNavigationCooldown());
    clock.advance(1us);
    EXPECT_FALSE(manager.isInNavigationCooldown());

    // A new mark starts it again; the wall clock set back or forward does not touch it.
    manager.markNavigation();
    // One hour is 3,600,000,000 µs. After the jumps back and forward, 499 ms + 1 ms of monotonic
    // time still ends the cooldown at exactly 500 ms.
    clock.setWallMicros(test::ScriptedClock::kDefaultWallMicros - 3'600'000'000);
    clock.advance(499ms);
    EXPECT_TRUE(manager.isInNavigationCooldown());
    clock.setWallMicros(test::ScriptedClock::kDefaultWallMicros + 3'600'000'000);
    EXPECT_TRUE(manager.isInNavigationCooldown());
    clock.advance(1ms);
    EXPECT_FALSE(manager.isInNavigationCooldown());

    // reset() keeps the mark.
    manager.markNavigation();
    manager.reset();
    EXPECT_TRUE(manager.isInNavigationCooldown());
}

// Each of the last three items lacks one condition for taking the focus: visibility, being
// enabled, or being a tab stop. "start" holds the focus so that a refused request has something to
// leave alone.
const QByteArray kItems = R"(
import QtQuick
Item {
    Item { objectName: "start"; activeFocusOnTab: true; focus: true; width: 10; height: 10 }
    Item { objectName: "card"; activeFocusOnTab: true; width: 10; height: 10 }
    Item { objectName: "hidden"; activeFocusOnTab: true; visible: false; width: 10; height: 10 }
    Item { objectName: "disabled"; activeFocusOnTab: true; enabled: false; width: 10; height: 10 }
    Item { objectName: "noStop"; width: 10; height: 10 }
}
)";

class NamedFocusTest : public test::QmlSceneTest {
protected:
    NamedFocusTest() : QmlSceneTest(kItems) {}
    void SetUp() override {
        QmlSceneTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lookup below would run on a scene that may not have loaded.
        if (HasFatalFailure())
            return;
        item("start")->forceActiveFocus();
    }

    TVFocusManager manager;
    const QString name = QStringLiteral("home.first_source_card");
};

TEST_F(NamedFocusTest, OnlyAPublishedItemThatCanTakeTheFocusGetsIt) {
    EXPECT_FALSE(manager.requestFocusByName(name)) << "nothing published";
    for (const char* refused : {"hidden", "disabled", "noStop"}) {
        manager.registerNamedFocusNode(name, item(refused));
        EXPECT_FALSE(manager.requestFocusByName(name)) << refused;
        EXPECT_EQ(focused(), item("start")) << refused;
        EXPECT_EQ(manager.currentFocus(), nullptr) << refused;
    }

    // A second publication replaces the first.
    manager.registerNamedFocusNode(name, item("card"));
    EXPECT_TRUE(manager.requestFocusByName(name));
    EXPECT_EQ(focused(), item("card"));
    EXPECT_EQ(manager.currentFocus(), item("card"));

    // reset() forgets the current item but keeps what was published.
    item("start")->forceActiveFocus();
    manager.reset();
    EXPECT_EQ(manager.currentFocus(), nullptr);
    EXPECT_TRUE(manager.requestFocusByName(name));
    EXPECT_EQ(focused(), item("card"));

    manager.unregisterNamedFocusNode(QStringLiteral("absent"));
    manager.unregisterNamedFocusNode(name);
    item("start")->forceActiveFocus();
    EXPECT_FALSE(manager.requestFocusByName(name));
    EXPECT_EQ(focused(), item("start"));
}

TEST_F(NamedFocusTest, ADeletedItemIsNeitherCurrentNorFocusable) {
    manager.registerNamedFocusNode(name, item("card"));
    manager.updateCurrentFocus(item("card"));
    EXPECT_EQ(focused(), item("start")) << "updating the current item does not move the focus";
    // The name stays registered while its item dies, so the request below meets an entry whose
    // item is gone, and the current item must read as null rather than dangle.
    delete item("card");
    EXPECT_EQ(manager.currentFocus(), nullptr);
    EXPECT_FALSE(manager.requestFocusByName(name));

    manager.updateCurrentFocus(item("start"));
    manager.unregisterFocusNode(item("noStop"));
    EXPECT_EQ(manager.currentFocus(), item("start")) << "only the current item's own removal clears it";
    manager.unregisterFocusNode(item("start"));
    EXPECT_EQ(manager.currentFocus(), nullptr);
}

TEST(TVFocusManagerTest, TakesNoKeyAndTheRegistryResetsItOnDisposal) {
    QQuickItem context;
    TVFocusManager manager;
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back, Qt::Key_Return, Qt::Key_Down}) {
        EXPECT_FALSE(manager.handleKeyEvent(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier), &context));
    }
    EXPECT_FALSE(manager.handleBackKey());
    EXPECT_FALSE(manager.currentContext().has_value());

    ProviderContainer container;
    TVFocusManager& read = container.read(tvFocusManagerProvider);
    EXPECT_EQ(&read, &container.read(tvFocusManagerProvider)) << "one manager per registry";
    // Shared ownership keeps the manager alive past dispose(), so the reset done on disposal can
    // be observed.
    const std::shared_ptr<TVFocusManager> kept = container.shared(tvFocusManagerProvider);
    kept->updateCurrentFocus(&context);
    container.dispose();
    EXPECT_EQ(kept->currentFocus(), nullptr);
}

} // namespace
} // namespace kestro
