/*
 * Edits a text value at its selection: insert, delete, move the caret and clear. Each operation
 * first asks selection() for an ordered, in-range span and ends with a collapsed caret when it
 * changes something. Offsets count UTF-16 units, but deletions and caret steps go by whole
 * graphemes.
 */
#include "domain/tv_focus/tv_keyboard_editing.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace kestro {

namespace {

// For "a" followed by an emoji of two units, offset 3 gives 1, so the pair is never split. The
// finder answers -1 when there is no earlier boundary, which becomes 0.
int previousGraphemeBoundary(const QString& text, int offset) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : static_cast<int>(previous);
}

int nextGraphemeBoundary(const QString& text, int offset) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? static_cast<int>(text.size()) : static_cast<int>(next);
}

bool selectionValid(const TextEditingValue& value) {
    const int length = static_cast<int>(value.text.size());
    return value.selectionBase >= 0 && value.selectionExtent >= 0 &&
           value.selectionBase <= length && value.selectionExtent <= length;
}

} // namespace

int caretOf(const TextEditingValue& value) {
    return selectionValid(value) ? value.selectionExtent : static_cast<int>(value.text.size());
}

// A selection dragged backwards is put in order: base 5 and extent 2 give 2 to 5. An unset or
// out-of-range one counts as a caret at the end of the text.
TVKeyboardEditing::Range TVKeyboardEditing::selection() const {
    if (!selectionValid(value_)) {
        const int length = static_cast<int>(value_.text.size());
        return {length, length};
    }
    return {std::min(value_.selectionBase, value_.selectionExtent),
            std::max(value_.selectionBase, value_.selectionExtent)};
}

int TVKeyboardEditing::caret() const { return caretOf(value_); }

void TVKeyboardEditing::setCaret(int offset) {
    value_.selectionBase = offset;
    value_.selectionExtent = offset;
}

// Replaces the selected span: "abcd" with 1 to 3 selected and "XY" inserted gives "aXYd" with the
// caret at 3.
void TVKeyboardEditing::insert(const QString& s) {
    const Range range = selection();
    value_.text.replace(range.start, range.end - range.start, s);
    setCaret(range.start + static_cast<int>(s.size()));
}

void TVKeyboardEditing::backspace() {
    const Range range = selection();
    if (range.start != range.end) {
        value_.text.remove(range.start, range.end - range.start);
        setCaret(range.start);
        return;
    }
    if (range.start == 0) return;
    const int from = previousGraphemeBoundary(value_.text, range.start);
    value_.text.remove(from, range.start - from);
    setCaret(from);
}

// Only the sign of d counts. A selection is left from its near edge: with 2 to 4 selected in plain
// letters, left goes to 1 and right to 5. At the text's edge nothing changes, and a selection
// touching it stays.
void TVKeyboardEditing::moveCaret(int d) {
    const Range range = selection();
    if (d < 0) {
        if (range.start == 0) return;
        setCaret(previousGraphemeBoundary(value_.text, range.start));
    } else if (d > 0) {
        if (range.end == value_.text.size()) return;
        setCaret(nextGraphemeBoundary(value_.text, range.end));
    }
}

void TVKeyboardEditing::clear() {
    value_.text.clear();
    setCaret(0);
}

} // namespace kestro
