/*
 * Loads a small QML column into a window, switches the process-wide locale from English to Chinese
 * and back, and checks which texts follow; a second test checks how values passed from QML are
 * turned into text. The window's engine is attached to the locale settings before the first
 * switch, and the bound texts are expected to be right as soon as setLocale returns.
 */
#include <QQuickItem>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/localization/texts_qml.h"
#include "support/qml_window_fixture.h"

using namespace kestro;

namespace {

// The readOnce property gets its text by an assignment in onCompleted, not by a binding, so
// nothing evaluates it again later.
const QByteArray kLabels = R"(
import QtQuick
import Kestro

Column {
    property string readOnce: ""
    Component.onCompleted: readOnce = qsTrId("download.pauseAll")

    Text { objectName: "bound"; text: qsTrId("download.pauseAll") }
    Text { objectName: "filled"; text: Texts.fill(qsTrId("app.version"), ["1.2.0"]) }
    Text { objectName: "plural"; text: qsTrId("tag.showingVideos", 1) }
    Text { objectName: "onePass"; text: Texts.fill(qsTrId("fileOperations.progressItem"), ["%2", 5]) }
    Text { objectName: "readOnce"; text: parent.readOnce }
}
)";

class TextsWindowTest : public ::testing::Test {
protected:
    // The locale outlives a test, so it is set before and put back after.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    QString text(const char* name) const {
        auto* item = window.root()->findChild<QQuickItem*>(QString::fromLatin1(name));
        // A wrong object name yields "(missing)", which a failed comparison tells apart from an
        // empty text.
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }

    test::QmlWindowFixture window;
};

TEST_F(TextsWindowTest, BoundLabelsFollowASwitchWhileTextsReadEarlierStay) {
    ASSERT_TRUE(window.loadSource(kLabels)) << window.errors().toStdString();
    LocaleSettings::instance().attachEngine(&window.engine());
    ASSERT_TRUE(window.show());
    const QString keptInCode = trId("download.pauseAll");

    EXPECT_EQ(text("bound"), "Pause All");
    EXPECT_EQ(text("filled"), "Version 1.2.0");
    EXPECT_EQ(text("plural"), "Showing 1 video");
    // The filled-in "%2" is not filled again; a second pass would give "Item 5 of 5".
    EXPECT_EQ(text("onePass"), "Item %2 of 5");
    EXPECT_EQ(text("readOnce"), "Pause All");

    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(text("bound"), "全部暂停");
    EXPECT_EQ(text("filled"), "1.2.0 版本");
    EXPECT_EQ(text("plural"), "显示 1 个视频");
    EXPECT_EQ(text("onePass"), "第 %2 项，共 5 项");
    EXPECT_EQ(text("readOnce"), "Pause All") << "a text read before the switch stays";
    EXPECT_EQ(keptInCode, "Pause All");
    EXPECT_EQ(trId("download.pauseAll"), "全部暂停");
    ASSERT_TRUE(window.waitForFrame());

    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(text("bound"), "Pause All");
    EXPECT_EQ(text("filled"), "Version 1.2.0");
    EXPECT_EQ(text("plural"), "Showing 1 video");
}

TEST(TextsQmlTest, QmlValuesBecomePlainText) {
    TextsViewModel texts;
    // A whole double loses its fraction, 2.0 becoming "2", while 1.5 keeps it.
    EXPECT_EQ(
        texts.fill("%1 · %2 · %3", {QVariant(3), QVariant(2.0), QVariant(QStringLiteral("%1"))}),
        "3 · 2 · %1");
    EXPECT_EQ(texts.fill("%1×", {QVariant(1.5)}), "1.5×");
}

} // namespace
