#pragma once

class QWindow;
struct _XDisplay;

namespace kestro::test {

// Keys typed through the X server itself (XTEST), on a connection of its own to $DISPLAY, so
// that a held key comes with the server's own auto-repeat: on X11 pairs of an auto-repeat
// release and press between the first press and the real release.
class XKeyboard {
public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // A display with the XTEST extension.
    bool usable() const;
    // Gives the window the keyboard, as a window manager would on a click.
    void focus(const QWindow& window);
    // The same for a window of another process, by its X id.
    void focus(unsigned long window);
    // Presses or releases the key of an X keysym (XK_Return from <X11/keysym.h>). A keysym the
    // server's map lacks (a remote's XK_Select) is first bound to a spare key code.
    void key(unsigned long keysym, bool down);
    // Types printable ASCII text key by key, with Shift where the character needs it.
    void type(const char* text);

private:
    unsigned char keycodeOf(unsigned long keysym);

    _XDisplay* display_ = nullptr;
};

} // namespace kestro::test
