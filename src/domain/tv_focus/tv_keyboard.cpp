/*
 * Lays out the on-screen keyboard, applies its keys to the text of a field and times held keys.
 * The model builds rows of slots from its kind and layer; a view hands a pressed slot back to
 * perform(), which edits the text, changes the keyboard's own state or answers an outcome that
 * closes it. Text changes go through edit(), so the pending undo and the change callback stay in
 * step with the text. TVKeyPress is independent of the model: it turns select key phases into
 * calls of a press callback.
 */
#include "domain/tv_focus/tv_keyboard.h"

#include <QStringList>

#include "core/device/device_utils.h"
#include "core/localization/texts.h"

namespace kestro {

namespace {

constexpr double kCharacterWidth = 44;
constexpr double kRightKeyWidth = 112;

TVKeySlot character(const QString& label, double width = kCharacterWidth) {
    return TVKeySlot{std::nullopt, label, width};
}
TVKeySlot action(TVKeyAction a, double width) {
    return TVKeySlot{a, QString(), width};
}
// Width 0 is what marks a gap. The same empty slot with another width is a filler, which follows
// the spacing rule of keys.
TVKeySlot gap() {
    return TVKeySlot{std::nullopt, QString(), 0};
}
TVKeySlot filler(double width) {
    return TVKeySlot{std::nullopt, QString(), width};
}

void appendCharacters(std::vector<TVKeySlot>& keys, const QStringList& labels) {
    for (const QString& label : labels)
        keys.push_back(character(label));
}

// A main row: its digit block, its middle block and its right key.
TVKeyRow mainRow(int key, const QStringList& digits, const QStringList& middle, TVKeyAction right) {
    TVKeyRow row{key, {}};
    appendCharacters(row.keys, digits);
    row.keys.push_back(gap());
    appendCharacters(row.keys, middle);
    row.keys.push_back(gap());
    row.keys.push_back(action(right, kRightKeyWidth));
    return row;
}

// The row index runs from 0 to 2. Each list holds ten labels in both layers, so switching the
// layer keeps every key's position and the row's width. The lists are split once, at the first
// call.
const QStringList& middleBlock(TVKeyboardLayer layer, int row) {
    static const QStringList letters[] = {
        QStringLiteral("q w e r t y u i o p").split(u' '),
        QStringLiteral("a s d f g h j k l @").split(u' '),
        QStringLiteral("z x c v b n m . - _").split(u' '),
    };
    static const QStringList symbols[] = {
        QStringLiteral("! # $ ^ * ( ) [ ] `").split(u' '),
        QStringLiteral("' \" ; , < > { } ~ @").split(u' '),
        QStringLiteral("/ ? = & % + \\ | - _").split(u' '),
    };
    return layer == TVKeyboardLayer::letters ? letters[row] : symbols[row];
}

// Only lower-case ASCII letters count, so shift leaves digits, symbols and multi-character labels
// such as ".com" as they are.
bool isLetter(const QString& label) {
    return label.size() == 1 && label.at(0) >= u'a' && label.at(0) <= u'z';
}

// One control character (below 32, or 127) rejects the whole text, so the text that Enter, Tab or
// Escape may carry is not inserted. Surrogate pairs are joined first and judged as one code point.
bool printable(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint < 32 || codePoint == 127)
            return false;
    }
    return true;
}

} // namespace

bool useBuiltInTVKeyboard() {
    return DeviceFacts::instance().isTV;
}

TVKeyboardKind tvKeyboardKindFor(TextInputType inputType) {
    switch (inputType) {
    case TextInputType::url:
    case TextInputType::emailAddress:
        return TVKeyboardKind::url;
    case TextInputType::number:
    case TextInputType::phone:
        return TVKeyboardKind::number;
    default:
        return TVKeyboardKind::text;
    }
}

// Spacing is added before a slot only when the slot to its left exists and is not a gap. A main
// row gives 156 for three digits (3 * 44 + 2 * 12), 24, 548 for ten keys (10 * 44 + 9 * 12), 24
// and 112, which is 864.
double tvKeyRowWidth(const TVKeyRow& row) {
    double width = 0;
    const TVKeySlot* previous = nullptr;
    for (const TVKeySlot& slot : row.keys) {
        if (slot.isGap()) {
            width += kTVKeyGapWidth;
        } else {
            if (previous && !previous->isGap())
                width += kTVKeySpacing;
            width += slot.width;
        }
        previous = &slot;
    }
    return width;
}

QString tvKeyboardInitialKey(TVKeyboardKind kind, bool textEmpty) {
    switch (kind) {
    case TVKeyboardKind::url:
        return textEmpty ? QStringLiteral("http://") : QStringLiteral("g");
    case TVKeyboardKind::host:
        return textEmpty ? QStringLiteral("192.168.") : QStringLiteral("5");
    case TVKeyboardKind::number:
        return QStringLiteral("5");
    case TVKeyboardKind::text:
        break;
    }
    return QStringLiteral("g");
}

bool tvKeyRepeats(const TVKeySlot& key) {
    return key.action == TVKeyAction::backspace || key.action == TVKeyAction::caretLeft ||
           key.action == TVKeyAction::caretRight;
}

// These are the two keys whose perform() result closes the keyboard. Waiting for the key-up means
// the select press is over before the focus goes elsewhere.
bool tvKeyActsOnRelease(const TVKeySlot& key) {
    return key.action == TVKeyAction::done || key.action == TVKeyAction::systemIme;
}

// The field's value is held by reference and must outlive the model. obscureText_ stays fixed and
// decides whether the toggle key is offered; obscured_ starts equal to it and follows the toggle.
TVKeyboardPanelModel::TVKeyboardPanelModel(TextEditingValue& value, TVKeyboardKind kind,
                                           bool obscureText,
                                           std::function<void(const QString&)> onChanged)
    : value_(value), editing_(value), kind_(kind), obscureText_(obscureText),
      onChanged_(std::move(onChanged)), obscured_(obscureText) {}

// The kind is decided before the masking, so url and host show their own row even for obscured
// text. The widths of the url row add up to 864, the same as a main row.
std::optional<TVKeyRow> TVKeyboardPanelModel::contextRow() const {
    switch (kind_) {
    case TVKeyboardKind::url:
        return TVKeyRow{
            0,
            {character(QStringLiteral("http://"), 156), gap(),
             character(QStringLiteral("https://"), 156), character(QStringLiteral(".com"), 100),
             character(QStringLiteral(".m3u8"), 100), character(QStringLiteral("/")),
             character(QStringLiteral(":")), character(QStringLiteral("192.168."), 180)}};
    case TVKeyboardKind::host:
        return TVKeyRow{0,
                        {character(QStringLiteral("192.168."), 156), gap(),
                         character(QStringLiteral(".")), character(QStringLiteral(":")),
                         character(QStringLiteral("-"))}};
    default:
        break;
    }
    // The toggle sits at the right edge, where the right-hand keys are.
    if (obscureText_)
        return TVKeyRow{0,
                        {filler(728), gap(), action(TVKeyAction::togglePassword, kRightKeyWidth)}};
    return std::nullopt;
}

// Rows are built anew at each call from the current layer, so a caller has to fetch them again
// after a layer change. With a context row the main rows move down one index but keep their keys 1
// to 4.
std::vector<TVKeyRow> TVKeyboardPanelModel::rows() const {
    std::vector<TVKeyRow> rows;
    if (auto context = contextRow())
        rows.push_back(std::move(*context));
    rows.push_back(mainRow(1, QStringLiteral("1 2 3").split(u' '), middleBlock(layer_, 0),
                           TVKeyAction::backspace));
    rows.push_back(mainRow(2, QStringLiteral("4 5 6").split(u' '), middleBlock(layer_, 1),
                           TVKeyAction::clear));
    rows.push_back(mainRow(3, QStringLiteral("7 8 9").split(u' '), middleBlock(layer_, 2),
                           TVKeyAction::systemIme));
    TVKeyRow last{4, {}};
    appendCharacters(last.keys, QStringLiteral(". 0 :").split(u' '));
    last.keys.push_back(gap());
    last.keys.push_back(action(TVKeyAction::shift, 100));
    last.keys.push_back(action(TVKeyAction::layer, 100));
    // Five action keys fill the width of ten characters: 100 + 100 + 212 + 44 + 44 plus four
    // spacings of 12 make 548.
    last.keys.push_back(action(TVKeyAction::space, 212));
    last.keys.push_back(action(TVKeyAction::caretLeft, 44));
    last.keys.push_back(action(TVKeyAction::caretRight, 44));
    last.keys.push_back(gap());
    last.keys.push_back(action(TVKeyAction::done, kRightKeyWidth));
    rows.push_back(std::move(last));
    return rows;
}

QString TVKeyboardPanelModel::labelOf(const TVKeySlot& key) const {
    // perform() inserts this same label, so what a character key shows is what it types.
    if (!key.action) {
        return shift_ != TVKeyboardShift::off && isLetter(key.label) ? key.label.toUpper()
                                                                     : key.label;
    }
    switch (*key.action) {
    case TVKeyAction::layer:
        return layer_ == TVKeyboardLayer::letters ? QStringLiteral("#+=") : QStringLiteral("abc");
    case TVKeyAction::clear:
        return undoText_ ? trId("common.undo") : trId("tvKeyboard.clear");
    case TVKeyAction::togglePassword:
        return obscured_ ? trId("tvKeyboard.show") : trId("tvKeyboard.hide");
    case TVKeyAction::systemIme:
        return trId("tvKeyboard.systemIme");
    case TVKeyAction::done:
        return trId("tvKeyboard.done");
    default:
        return QString();
    }
}

TVKeyStyle TVKeyboardPanelModel::styleOf(const TVKeySlot& key) const {
    if (!key.action)
        return TVKeyStyle::character;
    if (key.action == TVKeyAction::done)
        return TVKeyStyle::primary;
    // While an undo is pending this key restores text instead of removing it, so it loses the
    // destructive look.
    if (key.action == TVKeyAction::clear && !undoText_)
        return TVKeyStyle::destructive;
    return TVKeyStyle::action;
}

bool TVKeyboardPanelModel::isOn(const TVKeySlot& key) const {
    // A shift armed in the letters layer stays stored while symbols show, but the key is not lit
    // there because no symbol changes with it.
    if (key.action == TVKeyAction::shift)
        return shift_ != TVKeyboardShift::off && layer_ == TVKeyboardLayer::letters;
    if (key.action == TVKeyAction::layer)
        return layer_ == TVKeyboardLayer::symbols;
    if (key.action == TVKeyAction::togglePassword)
        return !obscured_;
    return false;
}

QString TVKeyboardPanelModel::initialKey() const {
    return tvKeyboardInitialKey(kind_, value_.text.isEmpty());
}

// The undo ends even when the change leaves the text alone: Backspace on the text just emptied by
// Clear drops it without a report. The callback runs last and gets the new text, and caret moves
// bypass this method, so they keep the undo.
void TVKeyboardPanelModel::edit(const std::function<void(TVKeyboardEditing&)>& change) {
    const QString before = value_.text;
    change(editing_);
    undoText_.reset();
    if (value_.text != before && onChanged_)
        onChanged_(value_.text);
}

// An empty result means that the keyboard stays open. Fillers and gaps have no action and no
// label, and pressing them does nothing.
std::optional<TVKeyboardOutcome> TVKeyboardPanelModel::perform(const TVKeySlot& key) {
    if (!key.action) {
        if (!key.isKey())
            return std::nullopt;
        // Taken before the one-shot shift is released below, or the letter would be inserted in
        // lower case.
        const QString label = labelOf(key);
        edit([&](TVKeyboardEditing& e) { e.insert(label); });
        // A multi-character key ("http://", ".com") leaves a one-shot shift armed.
        if (shift_ == TVKeyboardShift::once && key.label.size() == 1)
            shift_ = TVKeyboardShift::off;
        return std::nullopt;
    }
    switch (*key.action) {
    case TVKeyAction::shift:
        // From the symbols layer, shift goes back to letters with one capital armed, even if shift
        // was locked before.
        if (layer_ == TVKeyboardLayer::symbols) {
            layer_ = TVKeyboardLayer::letters;
            shift_ = TVKeyboardShift::once;
        } else {
            shift_ = shift_ == TVKeyboardShift::off    ? TVKeyboardShift::once
                     : shift_ == TVKeyboardShift::once ? TVKeyboardShift::locked
                                                       : TVKeyboardShift::off;
        }
        break;
    case TVKeyAction::layer:
        layer_ = layer_ == TVKeyboardLayer::letters ? TVKeyboardLayer::symbols
                                                    : TVKeyboardLayer::letters;
        break;
    case TVKeyAction::caretLeft:
        editing_.moveCaret(-1);
        break;
    case TVKeyAction::caretRight:
        editing_.moveCaret(1);
        break;
    case TVKeyAction::space:
        edit([](TVKeyboardEditing& e) { e.insert(QStringLiteral(" ")); });
        break;
    case TVKeyAction::backspace:
        edit([](TVKeyboardEditing& e) { e.backspace(); });
        break;
    case TVKeyAction::clear:
        // Clear is a two-way key: the first press empties the text and keeps a copy, the next puts
        // the copy back and leaves the caret at its end. On an empty text with no undo it does
        // nothing.
        if (undoText_) {
            const QString restored = *undoText_;
            edit([&](TVKeyboardEditing& e) { e.insert(restored); });
        } else if (!value_.text.isEmpty()) {
            const QString removed = value_.text;
            edit([](TVKeyboardEditing& e) { e.clear(); });
            // Set after edit(), which resets the undo; set earlier, it would be lost at once. The
            // change callback therefore still sees no pending undo.
            undoText_ = removed;
        }
        break;
    case TVKeyAction::togglePassword:
        obscured_ = !obscured_;
        break;
    case TVKeyAction::systemIme:
        return TVKeyboardOutcome::useSystemIme;
    case TVKeyAction::done:
        return TVKeyboardOutcome::done;
    }
    return std::nullopt;
}

// Key-downs and the platform's repeats both edit, so a held physical key keeps typing. The text
// goes in as given, without the panel's shift.
bool TVKeyboardPanelModel::typeHardwareKey(int key, const QString& text, KeyPhase phase) {
    if (phase == KeyPhase::up)
        return false;
    if (key == Qt::Key_Backspace) {
        edit([](TVKeyboardEditing& e) { e.backspace(); });
        return true;
    }
    if (!printable(text))
        return false;
    edit([&](TVKeyboardEditing& e) { e.insert(text); });
    return true;
}

TVKeyPress::TVKeyPress(bool repeats, bool actsOnRelease, std::function<void()> press,
                       CancellableTimerStarter timers)
    : repeats_(repeats), actsOnRelease_(actsOnRelease), press_(std::move(press)),
      timers_(orQtTimers(std::move(timers))) {}

void TVKeyPress::select(KeyPhase phase) {
    switch (phase) {
    case KeyPhase::down:
        pressed_ = true;
        // The timer is armed before the press, so that a press which takes the focus away can
        // still cancel it through focusLost().
        if (repeats_)
            scheduleRepeat(kFirstRepeat);
        if (!actsOnRelease_)
            press_();
        break;
    case KeyPhase::up: {
        // Read before stop() clears it. A key-up without its key-down, or after the focus was lost
        // in between, presses nothing.
        const bool wasPressed = pressed_;
        stop();
        if (wasPressed && actsOnRelease_)
            press_();
        break;
    }
    case KeyPhase::repeat:
        break;
    }
}

void TVKeyPress::focusLost() {
    stop();
}

// Dropping the handle gives up the pending timer, and the cleared flag makes a callback that still
// runs do nothing.
void TVKeyPress::stop() {
    pressed_ = false;
    holdTimer_.reset();
}

// Each firing arms the next one, so a held key presses at 0, 400, 470 and 540 ms and so on. The
// next timer is stored before press_() runs, so a press that ends the hold cancels that timer too.
void TVKeyPress::scheduleRepeat(std::chrono::milliseconds delay) {
    holdTimer_ = timers_(delay, [this] {
        if (!pressed_)
            return;
        scheduleRepeat(kRepeat);
        press_();
    });
}

} // namespace kestro
