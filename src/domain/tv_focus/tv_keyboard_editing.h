#pragma once

#include <QString>

namespace kestro {

// The text of a field with its selection, as UTF-16 offsets. A selection with an end outside
// the text (the -1 of a field that was never focused) counts as a caret at the end.
struct TextEditingValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;

    bool operator==(const TextEditingValue&) const = default;
};

// The caret of a value: its selection's extent, or the end of the text for an invalid selection.
int caretOf(const TextEditingValue& value);

// The on-screen keyboard's edits on a field's value. Every caret step and deletion moves by one
// user-perceived character (grapheme cluster), so an emoji sequence or a letter with combining
// marks goes in one press.
class TVKeyboardEditing {
public:
    explicit TVKeyboardEditing(TextEditingValue& value) : value_(value) {}

    struct Range {
        int start = 0;
        int end = 0;
    };

    // The valid selection, ordered; a caret at the end for an invalid one.
    Range selection() const;
    int caret() const;

    // Replaces the selection with `s`; the caret lands just after it.
    void insert(const QString& s);
    // Deletes the selected range, or the grapheme cluster before the caret.
    void backspace();
    // One grapheme cluster left (d < 0) or right (d > 0) of the selection, collapsed.
    void moveCaret(int d);
    void clear();

private:
    void setCaret(int offset);

    TextEditingValue& value_;
};

} // namespace kestro
