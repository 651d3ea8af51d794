#pragma once

#include <QObject>

namespace kestro {

// How focus is being moved: by keys or remote (traditional), or by pointer and touch.
enum class FocusHighlightMode { traditional, touch };

// Follows the last input of the whole application: a key press makes the mode traditional,
// a mouse, tablet or touch press makes it touch. A desktop starts traditional.
class FocusHighlight : public QObject {
    Q_OBJECT
public:
    // The process's one tracker, installed on the application at first use.
    static FocusHighlight& instance();

    FocusHighlightMode mode() const { return mode_; }
    void setMode(FocusHighlightMode mode);

signals:
    void modeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusHighlight();
    FocusHighlightMode mode_ = FocusHighlightMode::traditional;
};

class TVFocusTokens {
public:
    // Whether a focus ring is drawn: always when forced (TV devices), else while focus is
    // moved by keys.
    static bool showRing(bool forced);
};

} // namespace kestro
