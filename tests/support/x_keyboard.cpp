/*
 * Sends key events to the X server with XTEST, finding the key code for each keysym through
 * keycodeOf(). The other methods use the connection without checking it, so call usable() first.
 * Requests are buffered by Xlib, which is why the public senders end with a flush.
 */
#include "support/x_keyboard.h"

#include <QWindow>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestro::test {

// A null name selects $DISPLAY; display_ is null if the connection fails.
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

unsigned char XKeyboard::keycodeOf(unsigned long keysym) {
    if (const KeyCode bound = XKeysymToKeycode(display_, keysym))
        return bound;
    // Xvfb's map has no key for some remote keysyms: the highest key code without one takes it.
    int lowest = 0, highest = 0, perCode = 0;
    XDisplayKeycodes(display_, &lowest, &highest);
    // The map has perCode keysyms for each key code, starting at lowest. With lowest 8 and perCode
    // 7, code 10 begins at index 14.
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(lowest), highest - lowest + 1, &perCode);
    int spare = 0;
    for (int code = highest; code >= lowest && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - lowest) * perCode + i] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(map);
    if (spare == 0)
        return 0;
    KeySym symbol = keysym;
    XChangeKeyboardMapping(display_, spare, 1, &symbol, 1);
    // Waits until the server has processed the new binding, before the caller sends the key.
    XSync(display_, False);
    return KeyCode(spare);
}

void XKeyboard::key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, keycodeOf(keysym), down ? True : False, CurrentTime);
    XFlush(display_);
}

void XKeyboard::type(const char* text) {
    for (const char* at = text; *at; ++at) {
        // Printable ASCII characters are their own keysyms.
        const auto symbol = static_cast<unsigned long>(static_cast<unsigned char>(*at));
        const KeyCode code = keycodeOf(symbol);
        // Compares with the key's unshifted symbol: where "a" is unshifted, typing "A" finds a
        // difference and holds Shift around the key.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), False, CurrentTime);
    }
    XFlush(display_);
}

} // namespace kestro::test
