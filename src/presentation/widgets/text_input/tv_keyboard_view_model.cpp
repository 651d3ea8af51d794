/*
 * Presents the on-screen keyboard's panel model to QML as rows, key maps and a caret preview, and
 * passes presses and hardware keys back to it. The text and caret live in one shared value that
 * the panel edits and the preview reads. Rows go out through layoutChanged, while everything else
 * hangs on changed and a growing revision number. A separate handler turns the select key's events
 * on one key into activations, with a press object that it builds on first use.
 */
#include "presentation/widgets/text_input/tv_keyboard_view_model.h"

#include <QTextBoundaryFinder>
#include <QVariantMap>

#include "presentation/widgets/text_input/remote_scroll.h"

namespace kestro {

namespace {

// Both tables are indexed by an enum's integer value, so their order has to follow the enums;
// setKind also walks exactly four kind names.
const char* const kKindNames[] = {"text", "url", "host", "number"};
const char* const kStyleNames[] = {"character", "action", "primary", "destructive"};

QString iconOf(const TVKeyboardPanelModel& model, const TVKeySlot& key) {
    // Character keys have no action, and they and the layer key return an empty name.
    if (!key.action)
        return QString();
    switch (*key.action) {
    case TVKeyAction::shift:
        return model.shift() == TVKeyboardShift::locked ? QStringLiteral("keyboard_capslock")
                                                        : QStringLiteral("arrow_upward");
    case TVKeyAction::caretLeft:
        return QStringLiteral("chevron_left");
    case TVKeyAction::caretRight:
        return QStringLiteral("chevron_right");
    case TVKeyAction::space:
        return QStringLiteral("space_bar");
    case TVKeyAction::backspace:
        return QStringLiteral("backspace");
    case TVKeyAction::clear:
        // The same key clears and then takes the clearing back, so its icon follows the pending
        // undo.
        return model.undoPending() ? QStringLiteral("undo") : QStringLiteral("delete_sweep");
    case TVKeyAction::togglePassword:
        return model.obscured() ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
    case TVKeyAction::systemIme:
        return QStringLiteral("language");
    case TVKeyAction::done:
        return QStringLiteral("check");
    case TVKeyAction::layer:
        break;
    }
    return QString();
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns each later boundary, then -1 at the end. An "e" followed
    // by a combining accent is two code units but has one boundary, at 2, so it counts as 1; an
    // empty text counts as 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

TVKeyboardViewModel::TVKeyboardViewModel(QObject* parent) : QObject(parent) {
    // The getters and presses use the panel model without a null test, so it has to exist from
    // construction on.
    rebuild();
}

void TVKeyboardViewModel::rebuild() {
    // A new kind or obscure setting needs a new panel model; the text and caret outlast it because
    // they are held here. Only the panel's edits call the callback, so setText does not emit
    // textEdited.
    model_ = std::make_unique<TVKeyboardPanelModel>(
        value_, kind_, obscureText_, [this](const QString& text) { emit textEdited(text); });
    emit layoutChanged();
    touch();
}

void TVKeyboardViewModel::touch() {
    ++revision_;
    emit changed();
}

void TVKeyboardViewModel::setText(const QString& text) {
    // Equal text leaves the caret alone. If the field writes an announced edit back here, the
    // caret would otherwise jump to the end after every key typed in the middle.
    if (value_.text == text)
        return;
    const int end = static_cast<int>(text.size());
    value_ = {text, end, end};
    touch();
}

QString TVKeyboardViewModel::kind() const {
    return QString::fromLatin1(kKindNames[static_cast<int>(kind_)]);
}

void TVKeyboardViewModel::setKind(const QString& kind) {
    for (int i = 0; i < 4; ++i) {
        // An unknown name changes nothing, and the present kind is skipped so that setting it
        // again does not discard the panel's state.
        if (kind == QLatin1String(kKindNames[i]) && static_cast<int>(kind_) != i) {
            kind_ = static_cast<TVKeyboardKind>(i);
            rebuild();
        }
    }
}

void TVKeyboardViewModel::setObscureText(bool obscure) {
    if (obscureText_ == obscure)
        return;
    obscureText_ = obscure;
    rebuild();
}

QVariantList TVKeyboardViewModel::layout() const {
    QVariantList rows;
    for (const TVKeyRow& row : model_->rows()) {
        rows.append(QVariantMap{{QStringLiteral("key"), row.key},
                                {QStringLiteral("count"), static_cast<int>(row.keys.size())}});
    }
    return rows;
}

std::optional<TVKeySlot> TVKeyboardViewModel::slotAt(int rowKey, int index) const {
    for (const TVKeyRow& row : model_->rows()) {
        // Rows are found by their key, not their position, and the index is checked because QML
        // may still ask for a slot that a new layout no longer has.
        if (row.key == rowKey && index >= 0 && index < static_cast<int>(row.keys.size()))
            return row.keys[index];
    }
    return std::nullopt;
}

QVariantMap TVKeyboardViewModel::keyAt(int rowKey, int index) const {
    const std::optional<TVKeySlot> key = slotAt(rowKey, index);
    if (!key)
        return {};
    return QVariantMap{
        {QStringLiteral("label"), model_->labelOf(*key)},
        {QStringLiteral("icon"), iconOf(*model_, *key)},
        {QStringLiteral("style"),
         QString::fromLatin1(kStyleNames[static_cast<int>(model_->styleOf(*key))])},
        {QStringLiteral("on"), model_->isOn(*key)},
        {QStringLiteral("isKey"), key->isKey()},
        {QStringLiteral("isGap"), key->isGap()},
        {QStringLiteral("width"), key->isGap() ? kTVKeyGapWidth : key->width},
        {QStringLiteral("repeats"), tvKeyRepeats(*key)},
        {QStringLiteral("actsOnRelease"), tvKeyActsOnRelease(*key)},
    };
}

QString TVKeyboardViewModel::masked(const QString& text) const {
    // Masking counts what a reader sees as characters, not code units, so an accented letter or an
    // emoji shows one bullet.
    return model_->obscured() ? QString(graphemeCount(text), QChar(0x2022)) : text;
}

QString TVKeyboardViewModel::beforeCaret() const {
    // Both halves split at the same caret: an obscured "abcd" with the caret at 3 shows three
    // bullets before it and one after.
    return masked(value_.text.left(caretOf(value_)));
}

QString TVKeyboardViewModel::afterCaret() const {
    return masked(value_.text.mid(caretOf(value_)));
}

QString TVKeyboardViewModel::press(int rowKey, int index) {
    const std::optional<TVKeySlot> key = slotAt(rowKey, index);
    if (!key)
        return QString();
    const std::optional<TVKeyboardOutcome> outcome = model_->perform(*key);
    // The revision goes up even if the text stayed the same, since a press on shift, for example,
    // alters labels and icons that QML reads through keyAt().
    touch();
    if (outcome == TVKeyboardOutcome::done)
        return QStringLiteral("done");
    if (outcome == TVKeyboardOutcome::useSystemIme)
        return QStringLiteral("useSystemIme");
    // A press that leaves the keyboard open has no outcome, or none of the two above, and ends
    // here.
    return QString();
}

bool TVKeyboardViewModel::typeKey(int key, const QString& text, bool pressed, bool autoRepeat) {
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    // A refused key returns false without touching the revision, so the caller can let the event
    // go on.
    if (!phase || !model_->typeHardwareKey(key, text, *phase))
        return false;
    touch();
    return true;
}

TVKeyPress& TVKeyPressHandler::press() {
    // Built at the first press and not in the constructor, because QML sets repeats and
    // actsOnRelease only after the object exists.
    if (!press_)
        press_ =
            std::make_unique<TVKeyPress>(repeats_, actsOnRelease_, [this] { emit activated(); });
    return *press_;
}

bool TVKeyPressHandler::handleKey(int key, bool pressed, bool autoRepeat) {
    if (!TVRemoteKeys::isSelectKey(key))
        return false;
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    // A select key is claimed even when its event has no phase to act on, so it does not reach
    // other handlers.
    if (phase) {
        press().select(*phase);
        emit downChanged();
    }
    return true;
}

void TVKeyPressHandler::tap() {
    press().tap();
}

void TVKeyPressHandler::focusLost() {
    // With no press object there has been no press to cancel, and none is built for it.
    if (!press_)
        return;
    press_->focusLost();
    emit downChanged();
}

} // namespace kestro
