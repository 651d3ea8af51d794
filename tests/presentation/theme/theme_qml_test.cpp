/*
 * Reads the theme and device view-models the way a view does, by compiling small QML objects whose
 * properties bind to the singletons and then inspecting those properties from C++. The first three
 * tests use the ThemeTest module, which registerOnce() must set up before the QML is compiled; the
 * last one imports the app's own Kestro module from the resources instead. Every test has its own
 * engine, declared before the object it creates, so the object is destroyed first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "core/device/device_utils.h"
#include "presentation/theme/device_view_model.h"
#include "presentation/theme/theme_view_model.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

// The view-models under a module of the test's own, independent of how the app registers them.
void registerOnce() {
    // QML type registration is global to the process, while each test may run alone or in any
    // order. The static initialiser registers on the first call and makes the later ones do
    // nothing.
    static const bool registered = [] {
        // The factory runs once per engine that uses the singleton, and the engine owns the object
        // it returns, so the tests neither share view-models nor delete them.
        qmlRegisterSingletonType<ThemeViewModel>(
            "ThemeTest", 1, 0, "Theme",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new ThemeViewModel(); });
        qmlRegisterSingletonType<DeviceUtilsViewModel>(
            "ThemeTest", 1, 0, "DeviceUtils",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new DeviceUtilsViewModel(); });
        return true;
    }();
    (void)registered;
}

// Wraps the property declarations in a QtObject and creates it at once from memory. On a compile
// error the EXPECT records the QML message and the result is null, so callers assert on it before
// reading properties.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& body) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport ThemeTest\nQtObject {\n" + body + "\n}", QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

TEST(ThemeQml, ViewsBindToTheTokens) {
    registerOnce();
    QQmlEngine engine;
    auto o = create(engine, R"(
        property color background: Theme.background
        property color divider: Theme.divider
        property color inputFill: Theme.inputDecorationTheme.fill
        property real cardRadius: Theme.cardTheme.radius
        property color bodySmallColor: Theme.textTheme.bodySmall.color
        property font titleFont: Theme.textTheme.titleLarge.font
        property real titleLine: Theme.textTheme.titleLarge.lineHeightPx
        property int columns: Theme.posterGrid(1000, 800).columns
        property real gutter: Theme.gutterOf(1000)
        property color tag: Theme.tagColor("#8010B981")
        property color destructiveFocus: Theme.rolePalette("destructive").focus
        property color documentIcon: Theme.fileKindColor("document")
        property color ringedActionKey: Theme.keyFill("action").lit
        property color barrier: Theme.modalBarrier
    )");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->property("background").value<QColor>(), QColor(0x0F, 0x17, 0x2A));
    // Translucent colours are compared as whole ARGB words so that the alpha is checked too; the
    // three-argument QColor used for the others means alpha 255.
    EXPECT_EQ(o->property("divider").value<QColor>().rgba(), 0x1AFFFFFFu);
    EXPECT_EQ(o->property("inputFill").value<QColor>(), QColor(0x33, 0x41, 0x55));
    EXPECT_EQ(o->property("cardRadius").toDouble(), 20.0);
    EXPECT_EQ(o->property("bodySmallColor").value<QColor>(), QColor(0x94, 0xA3, 0xB8));
    const QFont title = o->property("titleFont").value<QFont>();
    EXPECT_EQ(title.pixelSize(), 22);
    // DemiBold is 600 on Qt 6's weight scale, so the numeric weight of the text style reaches QML
    // as a real font weight.
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(o->property("titleLine").toDouble(), 28.0);
    // captionHeight 57.7 leaves the height limit at (320 - 57.7) / 1.5 = 174.9 > 166.7
    EXPECT_EQ(o->property("columns").toInt(), 6);
    EXPECT_EQ(o->property("gutter").toDouble(), 50.0);
    EXPECT_EQ(o->property("tag").value<QColor>().rgba(), 0x8010B981u);
    EXPECT_EQ(o->property("destructiveFocus").value<QColor>(), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(o->property("documentIcon").value<QColor>(), QColor(0xEF, 0x53, 0x50));
    EXPECT_EQ(o->property("ringedActionKey").value<QColor>(), QColor(0x64, 0x74, 0x8B));
    EXPECT_EQ(o->property("barrier").value<QColor>().rgba(), 0x99000000u);
}

TEST(ThemeQml, RingBindingFollowsKeysAndPointer) {
    registerOnce();
    QQmlEngine engine;
    auto o = create(engine, "property bool ring: Theme.keyboardHighlight");
    ASSERT_TRUE(o);

    // The pointer press comes first so that the highlight is known to be off, whatever it was at
    // the start, and the key press then has to turn it on.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The receiver is the plain QtObject, with no window or item in between, so the highlight has
    // to be picked up on the event's way to its receiver and not in an item's handler.
    QCoreApplication::sendEvent(o.get(), &click);
    EXPECT_FALSE(o->property("ring").toBool());

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(o.get(), &key);
    EXPECT_TRUE(o->property("ring").toBool());
}

TEST(ThemeQml, TVLayoutFollowsTheWindowWidth) {
    registerOnce();
    // Default device facts are put in place before the engine and its bindings exist, so that the
    // answers depend on the sizes passed in and not on what another test left behind.
    ScopedInstance<DeviceFacts> freshFacts{DeviceFacts{}};
    QQmlEngine engine;
    auto o = create(engine, R"(
        property real windowWidth: 1199
        property bool tvLayout: Theme.isTVLayout(windowWidth, 800)
        property bool tv: DeviceUtils.isTV(windowWidth, 800)
        property bool tablet: DeviceUtils.isTablet(windowWidth, 800)
    )");
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->property("tvLayout").toBool());
    EXPECT_FALSE(o->property("tv").toBool());
    EXPECT_TRUE(o->property("tablet").toBool());
    // Writing the property re-evaluates the bindings that read it before setProperty returns, so
    // no event loop is needed. At height 800 the TV layout starts exactly here: 1199 is still a
    // tablet, 1200 is not.
    o->setProperty("windowWidth", 1200);
    EXPECT_TRUE(o->property("tvLayout").toBool());
}

TEST(ThemeQml, TheAppModuleServesTheSingletons) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kestro\nQtObject {\n"
                      "property color background: Theme.background\n"
                      "property bool phone: DeviceUtils.isPhone(960, 600)\n"
                      "Component.onCompleted: CinemaHaptics.light()\n}",
                      QUrl());
    // Must precede create(), which evaluates the isPhone binding and runs Component.onCompleted.
    ScopedInstance<DeviceFacts> freshFacts{DeviceFacts{}};
    std::unique_ptr<QObject> o(component.create());
    ASSERT_TRUE(o) << component.errorString().toStdString();
    EXPECT_EQ(o->property("background").value<QColor>(), QColor(0x0F, 0x17, 0x2A));
    EXPECT_FALSE(o->property("phone").toBool());
}

} // namespace
} // namespace kestro
