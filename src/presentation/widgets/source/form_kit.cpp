/*
 * Runs the input side of the source forms: buttons that act on a key release or a click, text
 * fields that switch between display and editing, and form-wide validation and button layout for
 * QML. Both kinds of control scroll themselves into view once a frame has been drawn after they
 * gain focus. A field moves from startEditing() through a short timer to the request that its text
 * input take the focus, and back through stopEditing() or editorFocusLost(). Validation walks the
 * item tree and asks each field for its message.
 */
#include "presentation/widgets/source/form_kit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <functional>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/theme/layout_tokens.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/source/action_button_row_layout.h"

namespace kestro {

namespace {

// Matches by class name, which also covers types derived from Flickable such as ListView. The
// search starts at the parent, so the item itself does not count.
QQuickItem* enclosingFlickable(QQuickItem* item) {
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable"))
            return up;
    }
    return nullptr;
}

// Goes on below a field as well, and looks at neither visibility nor focus.
void forEachField(QQuickItem* item, const std::function<void(PremiumTextFieldItem*)>& visit) {
    if (auto* field = qobject_cast<PremiumTextFieldItem*>(item))
        visit(field);
    for (QQuickItem* child : item->childItems())
        forEachField(child, visit);
}

} // namespace

// An item partly outside counts as slid out: one 48 tall at y 380 in a view 400 high ends at 428.
// A view without a size yet answers false.
bool slidOutOfView(QQuickItem* item) {
    QQuickItem* flickable = enclosingFlickable(item);
    if (!flickable || flickable->width() <= 0 || flickable->height() <= 0)
        return false;
    const QRectF rect = item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
    return rect.top() < 0 || rect.left() < 0 || rect.bottom() > flickable->height() ||
           rect.right() > flickable->width();
}

FormPressItem::FormPressItem(QQuickItem* parent) : FocusKitControl(parent) {
    setAcceptHoverEvents(true);
}

void FormPressItem::setActionEnabled(bool enabled) {
    if (actionEnabled_ == enabled)
        return;
    actionEnabled_ = enabled;
    emit actionEnabledChanged();
}

void FormPressItem::keepInView() {
    // Waits for a frame so that the check sees the redrawn geometry; focus is tested inside
    // because it may have moved on meanwhile.
    whenFrameDrawn([this] {
        if (isVisible() && hasActiveFocus() && slidOutOfView(this))
            ensureFocusedVisible(this);
    });
}

void FormPressItem::handleFocusChange(bool hasFocus) {
    if (!hasFocus) {
        // Losing the focus drops a press in progress, so its release does not act here later.
        gate_.cancel();
        return;
    }
    whenFrameDrawn([this] {
        if (isVisible())
            ensureFocusedVisible(this);
    });
}

bool FormPressItem::handleKey(QKeyEvent* event) {
    // The gate comes before the select filter, so it sees other keys too; a release it rejects is
    // consumed.
    if (gate_.rejectsStrayRelease(this, *event))
        return true;
    if (!TVRemoteKeys::isSelectKey(event->key()))
        return false;
    // Only the release acts. Key-downs and releases while disabled fall through to the return
    // below and are consumed without effect.
    if (isSelectKeyIn(*event, KeyPhase::up) && actionEnabled_)
        emit activated();
    return true;
}

void FormPressItem::keyPressEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

void FormPressItem::keyReleaseEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

void FormPressItem::pointerTap() {
    if (actionEnabled_)
        emit activated();
}

void FormPressItem::hoverEnterEvent(QHoverEvent* event) {
    hovered_ = true;
    emit hoveredChanged();
    event->accept();
}

void FormPressItem::hoverLeaveEvent(QHoverEvent* event) {
    hovered_ = false;
    emit hoveredChanged();
    event->accept();
}

PremiumTextFieldItem::PremiumTextFieldItem(QQuickItem* parent) : FocusKitControl(parent) {
    // The text input inside takes the focus from the field while editing.
    setFlag(ItemIsFocusScope);
    // isEditing() depends on isTV(), not just on the field's own flag, so the tab stop and the
    // bindings are refreshed when the item enters another window.
    connect(this, &QQuickItem::windowChanged, this, [this] {
        setActiveFocusOnTab(!isEditing());
        emit isEditingChanged();
    });
}

void PremiumTextFieldItem::componentComplete() {
    setActiveFocusOnTab(!isEditing());
    FocusKitControl::componentComplete();
}

void PremiumTextFieldItem::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    emit textChanged();
    // shownText and showsHint derive from the text, and their bindings listen to this signal.
    emit displayChanged();
}

void PremiumTextFieldItem::setHint(const QString& hint) {
    if (hint_ == hint)
        return;
    hint_ = hint;
    emit displayChanged();
}

void PremiumTextFieldItem::setObscureText(bool obscure) {
    if (obscureText_ == obscure)
        return;
    obscureText_ = obscure;
    emit displayChanged();
}

void PremiumTextFieldItem::setValidator(const QJSValue& validator) {
    // Setting a validator does not run it; the previous message stays until the next validate().
    validator_ = validator;
    emit validatorChanged();
}

QString PremiumTextFieldItem::shownText() const {
    if (text_.isEmpty())
        return hint_;
    if (obscureText_)
        return QString(text_.toUcs4().size(), QChar(0x2022));
    return text_;
}

QString PremiumTextFieldItem::validate() {
    QString message;
    // Without a callable validator, or when it returns null or undefined, the message stays empty
    // and the field passes, which also clears an earlier error.
    if (validator_.isCallable()) {
        const QJSValue result = validator_.call({QJSValue(text_)});
        if (result.isString())
            message = result.toString();
    }
    if (message != errorText_) {
        errorText_ = message;
        emit errorTextChanged();
    }
    return message;
}

bool PremiumTextFieldItem::takesAutofocus() const {
    return autofocus() && isTV();
}

void PremiumTextFieldItem::setEditing(bool editing) {
    if (editing_ == editing)
        return;
    editing_ = editing;
    // Gives up the timer of an editor focus request that has not fired yet.
    if (!editing)
        editorTimer_.reset();
    // The tab stop is updated before the signal, so handlers find both in the new state. While
    // editing, the field itself is no tab stop.
    setActiveFocusOnTab(!isEditing());
    emit isEditingChanged();
}

void PremiumTextFieldItem::startEditing() {
    // Off a TV device isEditing() is true without the flag, so the flag stays unset and a click
    // changes nothing here.
    if (!isTV() || editing_)
        return;
    setEditing(true);
    editorTimer_ = ViewTimers::start(kEditorFocusDelay, [this] {
        editorTimer_.reset();
        // The field may have been hidden or have left editing during the delay.
        if (editing_ && isVisible())
            emit editorFocusRequested();
    });
}

void PremiumTextFieldItem::stopEditing() {
    // The flag is cleared before the focus moves, so an editorFocusLost() caused by that move
    // returns at once.
    setEditing(false);
    forceActiveFocus();
}

void PremiumTextFieldItem::editorFocusLost() {
    if (!editing_)
        return;
    setEditing(false);
    // The new focus holder is judged a frame later, when the change has had time to settle.
    whenFrameDrawn([this] {
        if (!isVisible() || !window())
            return;
        QQuickItem* focused = window()->activeFocusItem();
        // Takes the focus back only when it landed on nothing, the window's root or a focus scope;
        // any other item that received it keeps it.
        if (!focused || focused == window()->contentItem() || (focused->flags() & ItemIsFocusScope))
            forceActiveFocus();
    });
}

void PremiumTextFieldItem::handleFocusChange(bool hasFocus) {
    if (!hasFocus)
        return;
    whenFrameDrawn([this] {
        if (isVisible())
            ensureFocusedVisible(this);
    });
}

void PremiumTextFieldItem::keyPressEvent(QKeyEvent* event) {
    // Only a key-down on the field itself in display mode: the text input's own Return comes
    // up here too once it has ended the editing.
    const bool onField = window() && window()->activeFocusItem() == this;
    if (onField && isTV() && !editing_ && isSelectKeyIn(*event, KeyPhase::down)) {
        startEditing();
        event->accept();
        return;
    }
    // Keys that do not start editing go on to the parent item, so the arrows can leave the field.
    event->ignore();
}

void PremiumTextFieldItem::pointerTap() {
    startEditing();
}

bool FormKit::validate(QQuickItem* root) const {
    bool passed = true;
    if (root) {
        forEachField(root, [&](PremiumTextFieldItem* field) {
            // Does not stop at the first failure, so every failing field shows its message. A null
            // root passes.
            if (!field->validate().isEmpty())
                passed = false;
        });
    }
    return passed;
}

qreal FormKit::buttonFontSize(qreal windowWidth, qreal windowHeight) const {
    // Must agree with the pixel size set in actionRowLayout(), or the widths are measured for a
    // different label size.
    return UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight)) ? 16 : 14;
}

QVariantList FormKit::actionRowLayout(qreal width, const QString& cancelLabel, const QString& testLabel,
                                      const QString& saveLabel, bool hasTest, bool hasSave, qreal windowWidth,
                                      qreal windowHeight) const {
    const bool tvLayout = UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight));
    const qreal rowHeight = tvLayout ? 56 : windowWidth >= 600 ? 52 : 48;
    QFont font = QGuiApplication::font();
    font.setPixelSize(tvLayout ? 16 : 14);
    QList<ActionSlot> buttons{{ActionSlot::Kind::cancel, cancelLabel, false, 1}};
    if (hasTest)
        buttons.append({ActionSlot::Kind::test, testLabel, true, 1});
    if (hasSave)
        buttons.append({ActionSlot::Kind::save, saveLabel, true, 2});
    QVariantList out;
    qreal bottom = 0;
    for (const PlacedAction& placed : layoutActionRow(buttons, width, rowHeight, font)) {
        // Indexed by the enum's value, so the names must keep the order of ActionSlot::Kind.
        static const char* const names[] = {"cancel", "test", "save"};
        out.append(QVariantMap{{QStringLiteral("slot"), QString::fromLatin1(names[int(placed.kind)])},
                               {QStringLiteral("x"), placed.rect.x()},
                               {QStringLiteral("y"), placed.rect.y()},
                               {QStringLiteral("width"), placed.rect.width()},
                               {QStringLiteral("height"), placed.rect.height()}});
        // Taken from the rectangles, so no gap follows the last line: three stacked buttons of 48
        // give 48 * 3 + 16 * 2 = 176.
        bottom = std::max(bottom, placed.rect.bottom());
    }
    out.append(QVariantMap{{QStringLiteral("height"), bottom}});
    return out;
}

} // namespace kestro
