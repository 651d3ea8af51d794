/*
 * Exercises the form controls of kFormKitScene together: key handling, arrow order, validation,
 * sizes and the text field's editing state. FormKitTest runs them with the default device facts,
 * while FormKitOnTvTest swaps in TV facts, under which a field is a display until select is
 * pressed. Key tests read page.events to see what acted or leaked to the page, and stop() to see
 * which control holds the keyboard. The TV test also steps scripted timers to place the moment the
 * input takes focus.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/source/form_kit.h"
#include "presentation/widgets/source/form_kit_scene.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

class FormKitTest : public test::FormKitScene {};

TEST_F(FormKitTest, APressMadeElsewhereNeverActsOnTheControlItsReleaseLandsOn) {
    ASSERT_TRUE(show(test::kFormKitScene));
    struct Case {
        const char* name;
        QQuickItem* target;
        const char* acted;
    };
    // The header logs nothing of its own, so its expected text is empty and its effect is checked
    // after the loop. The tile gives "tile.true" because the page starts with checked false.
    const Case cases[] = {
        {"button", app.item(QStringLiteral("go")), "go"},
        {"check-box tile", app.item(QStringLiteral("tile")), "tile.true"},
        {"section header", sectionHeader(), ""},
    };
    for (const Case& c : cases) {
        // The press begins on "last" and its release arrives at the target. An empty log then
        // means that "last" did not run, the target did not run, and neither key event reached the
        // page.
        focus("last");
        press();
        c.target->forceActiveFocus();
        release();
        EXPECT_EQ(events(), "") << c.name << ": the stray release is swallowed";
        // A full press with two repeats follows on the same control, to show that the stray
        // release left no state behind that blocks or doubles the next press.
        press();
        press(true);
        press(true);
        release();
        EXPECT_EQ(events().toStdString(), c.acted) << c.name << ": its own press acts once, at the release";
    }
    // Had the stray release toggled the header as well, the two toggles would have left the
    // section closed.
    EXPECT_TRUE(app.item(QStringLiteral("section"))->property("expanded").toBool());
}

TEST_F(FormKitTest, ADisabledButtonSwallowsSelectAndTheArrowsLeaveIt) {
    ASSERT_TRUE(show(test::kFormKitScene));
    focus("off");
    press();
    press(true);
    release();
    EXPECT_EQ(events(), "") << "nothing ran and nothing passed on";
    arrow(Qt::Key_Down);
    EXPECT_EQ(stop(), "tile");
    // The first Up goes from the tile back to "off" and the second on to "go": a disabled button
    // remains a stop for the arrows.
    arrow(Qt::Key_Up);
    arrow(Qt::Key_Up);
    EXPECT_EQ(stop(), "go");
}

TEST_F(FormKitTest, AClosedSectionsFieldsKeepTheirTextAreUnreachableAndStillValidated) {
    ASSERT_TRUE(show(test::kFormKitScene));
    QQuickItem* port = app.item(QStringLiteral("port"));
    QQuickItem* host = app.item(QStringLiteral("host"));
    focus("tile");
    arrow(Qt::Key_Down);
    ASSERT_EQ(stop(), "section");
    arrow(Qt::Key_Down);
    EXPECT_EQ(stop(), "last") << "the closed section's field is passed";

    // Save validates every field, also the hidden one.
    EXPECT_FALSE(FormKit().validate(page));
    // Both fields fail in the same call: the port holds "abc" and the host is empty. Validation
    // therefore does not end at the first error.
    EXPECT_EQ(port->property("errorText").toString(), "Port must be a number");
    EXPECT_EQ(host->property("errorText").toString(), "Please enter a host");
    auto* underLine = test::findVisualItem(host, QStringLiteral("premiumTextFieldUnderLine"));
    EXPECT_EQ(underLine->property("text").toString(), "Please enter a host") << "the message replaces the helper";

    // The host's text is bound to page.host, so it is set there; the port has a plain text and is
    // set on the field itself.
    page->setProperty("host", QStringLiteral("nas.local"));
    port->setProperty("text", QStringLiteral("8096"));
    EXPECT_TRUE(FormKit().validate(page));
    EXPECT_EQ(underLine->property("text").toString(), "The server's name") << "the helper comes back";

    sectionHeader()->forceActiveFocus();
    press();
    release();
    ASSERT_TRUE(app.item(QStringLiteral("section"))->property("expanded").toBool());
    // The header still has the focus after opening, so one Down now lands on the field that the
    // same key skipped before.
    arrow(Qt::Key_Down);
    EXPECT_EQ(stop(), "port") << "open, its field is reached";
    EXPECT_EQ(port->property("text").toString(), "8096");
}

TEST_F(FormKitTest, TheKitTakesTheSizesOfItsWindow) {
    ASSERT_TRUE(show(test::kFormKitScene));
    struct Case {
        int width;
        qreal box;
        qreal buttonFont;
        qreal row;
    };
    // The three widths fall into three size steps. Box height separates only the first from the
    // rest (52, 56, 56) and font size only the last (14, 14, 16), while the row height differs in
    // each (48, 52, 56).
    for (const Case& c : {Case{500, 52, 14, 48}, Case{1000, 56, 14, 52}, Case{1280, 56, 16, 56}}) {
        resize(c.width);
        QQuickItem* box = app.item(QStringLiteral("premiumTextFieldBox"));
        // The box's height animates over 150 ms.
        processEventsUntil([&] { return box->height() == c.box; }, 1s);
        // The wait's result is not used; if the animation never arrives, this comparison fails and
        // prints the height it reached.
        EXPECT_EQ(box->height(), c.box) << c.width;
        EXPECT_EQ(app.item(QStringLiteral("go"))->property("fontSize").toReal(), c.buttonFont) << c.width;
        EXPECT_EQ(app.item(QStringLiteral("actionRowCancel"))->height(), c.row) << c.width;
        EXPECT_FALSE(app.item(QStringLiteral("premiumTextFieldPressOk"))->isVisible()) << "never off a TV";
    }
}

TEST_F(FormKitTest, ADesktopFieldShowsBulletsOrItsHintOnlyInItsDisplay) {
    ASSERT_TRUE(show(test::kFormKitScene));
    auto* field = qobject_cast<PremiumTextFieldItem*>(app.item(QStringLiteral("host")));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isEditing()) << "a desktop field always edits";
    EXPECT_EQ(stop(), "host") << "its autofocus took the keyboard";
    struct Case {
        const char* text;
        bool obscure;
        QString shown;
    };
    // An empty text shows the hint even when obscured, and five characters give five bullets.
    const Case cases[] = {
        {"", true, QStringLiteral("example.com")},
        {"secret", false, QStringLiteral("secret")},
        {"abcde", true, QString(5, QChar(0x2022))},
    };
    for (const Case& c : cases) {
        field->setText(QString::fromUtf8(c.text));
        field->setObscureText(c.obscure);
        EXPECT_EQ(field->shownText(), c.shown) << c.text;
    }
}

// The kit on a TV device: fields are displays the arrows pass until select starts editing.
class FormKitOnTvTest : public test::FormKitScene {
protected:
    // As a member it is built before the test body runs, so the TV facts are in place when show()
    // creates the fields.
    ScopedInstance<DeviceFacts> tv{DeviceFacts{.isTV = true, .deviceType = DeviceType::tv}};

    // stop() answers "host" both for the field and for the input inside it, so this looks at the
    // focused item's own name to tell them apart.
    bool editorFocused() {
        QQuickItem* focused = app.window().activeFocusItem();
        return focused && focused->objectName() == QLatin1String("premiumTextFieldInput");
    }
};

TEST_F(FormKitOnTvTest, ArrowsPassAFieldAndSelectDownEditsOnceTheDelayHasRun) {
    ASSERT_TRUE(show(test::kFormKitScene));
    auto* host = qobject_cast<PremiumTextFieldItem*>(app.item(QStringLiteral("host")));
    ASSERT_TRUE(host);
    // Each pass must end with the field empty and not editing, since the next width starts from
    // that state.
    for (const int width : {500, 1000, 1280}) {
        resize(width);
        host->forceActiveFocus();
        ASSERT_EQ(stop(), "host") << width;
        EXPECT_FALSE(host->isEditing()) << width << ": a display until select";
        EXPECT_TRUE(app.item(QStringLiteral("premiumTextFieldPressOk"))->isVisible()) << width;
        arrow(Qt::Key_Down);
        EXPECT_EQ(stop(), "go") << width << ": Down passes the field";
        arrow(Qt::Key_Up);
        EXPECT_EQ(stop(), "host") << width;
        arrow(Qt::Key_Up);
        EXPECT_EQ(stop(), "host") << width << ": nothing above it";
        EXPECT_FALSE(host->isEditing()) << width << ": the arrows never start editing";

        release();
        EXPECT_FALSE(host->isEditing()) << width << ": a release alone does nothing";
        press();
        press(true);
        press(true);
        EXPECT_TRUE(host->isEditing()) << width << ": the key-down starts editing";
        // Editing is already on here while the focus move still waits. A timer for each repeat
        // would make this 3.
        EXPECT_EQ(timers.pending(), 1) << width << ": one delay, the repeats start none";
        release();
        // 99 ms and then 1 ms pin the delay at exactly 100 ms.
        timers.advance(99ms);
        EXPECT_FALSE(editorFocused()) << width << ": the input waits for the delay";
        timers.advance(1ms);
        EXPECT_TRUE(editorFocused()) << width << ": and takes the keys once it has run";
        // The key goes to the window, not to the field, so the "a" arrives only if the input
        // really holds the focus.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&app.window(), &typed);
        EXPECT_EQ(host->text(), "a") << width;

        // This key-down ends editing and hands the focus back to the field, which then receives
        // the release. If that release counted as a select, editing would start again at once.
        press();
        EXPECT_FALSE(host->isEditing()) << width << ": Return in the input ends editing";
        EXPECT_EQ(stop(), "host") << width;
        release();
        EXPECT_FALSE(host->isEditing()) << width << ": its release starts nothing";
        // Otherwise the next width would read "aa" after typing.
        host->setText(QString());
    }
    // The page logs each first Return press that reaches it, so this covers all three widths at
    // once.
    EXPECT_FALSE(events().contains(u"page.press")) << "the field took every select key-down";
}

} // namespace
} // namespace kestro
