/*
 * Watches the application's input events and keeps one process-wide mode from them, which decides
 * whether focus rings are drawn.
 */
#include "presentation/theme/focus_highlight.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace kestro {

FocusHighlight::FocusHighlight() : QObject(QCoreApplication::instance()) {
    // The filter is installed only here, so the application object must exist before the first
    // call of instance().
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

FocusHighlight& FocusHighlight::instance() {
    // Parented to the application, which deletes it at exit.
    static FocusHighlight* tracker = new FocusHighlight();
    return *tracker;
}

void FocusHighlight::setMode(FocusHighlightMode mode) {
    if (mode == mode_)
        return;
    // Stored before the signal, so slots that read mode() see the new value.
    mode_ = mode;
    emit modeChanged();
}

bool FocusHighlight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        setMode(FocusHighlightMode::traditional);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setMode(FocusHighlightMode::touch);
        break;
    default:
        break;
    }
    // The base filter returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

bool TVFocusTokens::showRing(bool forced) {
    return forced || FocusHighlight::instance().mode() == FocusHighlightMode::traditional;
}

} // namespace kestro
