#include "support/x_keyboard.h"

#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kestro::test {

XKeyboard::XKeyboard() : display_(XOpenDisplay(nullptr)) {}

XKeyboard::~XKeyboard() {
    if (display_)
        XCloseDisplay(display_);
}

bool XKeyboard::usable() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

void XKeyboard::focus(const QWindow& window) {
    focus(static_cast<unsigned long>(window.winId()));
}

void XKeyboard::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XFlush(display_);
}

void XKeyboard::key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
    XFlush(display_);
}

} // namespace kestro::test
