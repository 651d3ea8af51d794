/*
 * Finds X11 top-level windows, reads their properties and asks them to close, all over one private
 * Xlib connection that the constructor opens and the destructor closes. The find methods walk the
 * root's children and return the first that is viewable and matches; the wait methods repeat a
 * find until it succeeds or time runs out. Methods that query or message a window first put a
 * QuietErrors guard on the stack, so a window destroyed between listing and asking gives an empty
 * or false result.
 */
#include "support/x_window_helper.h"

#include <stdexcept>

#include "support/run_task.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestro::test {

namespace {
// Xlib ends the process on an error by default; a window that vanished between two calls is
// normal here. The handler is only in place during our own calls, so Qt's stays untouched.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// X errors arrive asynchronously and Xlib keeps one handler for the whole process, so both ends of
// this scope wait for the server before they swap handlers.
class QuietErrors {
public:
    explicit QuietErrors(Display* display) : display_(display) {
        // Errors from requests sent earlier are delivered here, while the former handler is still
        // in place.
        XSync(display_, False);
        previous_ = XSetErrorHandler(ignoreXError);
    }
    ~QuietErrors() {
        // Errors from requests made inside the scope must arrive before the swap; otherwise a late
        // BadWindow would reach the former handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

Atom atom(Display* display, const char* name) {
    // False makes the server create a name it does not know yet, so the atom is usable even if no
    // client has interned it before.
    return XInternAtom(display, name, False);
}
} // namespace

XWindowHelper::XWindowHelper() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
}

XWindowHelper::~XWindowHelper() {
    if (display_)
        XCloseDisplay(display_);
}

std::vector<XWindowId> XWindowHelper::topLevelWindows() const {
    QuietErrors quiet(display_);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> windows;
    // XQueryTree lists children from the bottom of the stack to the top, so the find methods
    // return the lowest match. With no children the pointer is null and the count 0, which leaves
    // the vector empty.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return windows;
}

std::optional<XWindowId> XWindowHelper::findByTitle(const QString& title) const {
    for (XWindowId window : topLevelWindows()) {
        if (isMapped(window) && this->title(window) == title)
            return window;
    }
    return std::nullopt;
}

std::optional<XWindowId> XWindowHelper::findByPid(qint64 wanted) const {
    for (XWindowId window : topLevelWindows()) {
        // A window without a pid gives nullopt, which is unequal to any number, 0 included.
        if (isMapped(window) && pid(window) == wanted)
            return window;
    }
    return std::nullopt;
}

std::optional<XWindowId> XWindowHelper::waitForTitle(const QString& wanted,
                                                     std::chrono::milliseconds timeout) {
    std::optional<XWindowId> found;
    // Each poll overwrites found, so after a timeout it holds the nullopt of the last try.
    processEventsUntil([&] { return (found = findByTitle(wanted)).has_value(); }, timeout);
    return found;
}

std::optional<XWindowId> XWindowHelper::waitForPid(qint64 wanted,
                                                   std::chrono::milliseconds timeout) {
    std::optional<XWindowId> found;
    processEventsUntil([&] { return (found = findByPid(wanted)).has_value(); }, timeout);
    return found;
}

QString XWindowHelper::title(XWindowId window) const {
    QuietErrors quiet(display_);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString result;
    // The length counts 32-bit units, so 4096 allows 16384 bytes of title. A property of another
    // type comes back with zero items, which leaves result empty and leads on to WM_NAME.
    if (XGetWindowProperty(display_, window, atom(display_, "_NET_WM_NAME"), 0, 4096, False,
                           atom(display_, "UTF8_STRING"), &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 8) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
    }
    if (data)
        XFree(data);
    if (!result.isEmpty())
        return result;
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name) {
        result = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return result;
}

std::optional<qint64> XWindowHelper::pid(XWindowId window) const {
    QuietErrors quiet(display_);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<qint64> result;
    // A missing property also returns Success, but with format 0, so the format and item checks
    // are what tell it from a real pid.
    if (XGetWindowProperty(display_, window, atom(display_, "_NET_WM_PID"), 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 1) {
        // Xlib hands 32-bit properties back as longs.
        result = qint64(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data)
        XFree(data);
    return result;
}

bool XWindowHelper::exists(XWindowId window) const {
    QuietErrors quiet(display_);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

bool XWindowHelper::isMapped(XWindowId window) const {
    QuietErrors quiet(display_);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

QRect XWindowHelper::geometry(XWindowId window) const {
    QuietErrors quiet(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The x and y in attributes count from the parent window, so the window's own origin (0, 0) is
    // translated to the root instead.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

std::optional<QSize> XWindowHelper::minimumSize(XWindowId window) const {
    QuietErrors quiet(display_);
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_, window, &hints, &supplied))
        return std::nullopt;
    // The call succeeds for hints of any sort; only this flag says that the minimum fields were
    // filled in.
    if (!(hints.flags & PMinSize))
        return std::nullopt;
    return QSize(hints.min_width, hints.min_height);
}

bool XWindowHelper::acceptsDeleteWindow(XWindowId window) const {
    QuietErrors quiet(display_);
    Atom* protocols = nullptr;
    int count = 0;
    bool accepts = false;
    if (XGetWMProtocols(display_, window, &protocols, &count)) {
        const Atom wanted = atom(display_, "WM_DELETE_WINDOW");
        for (int i = 0; i < count; ++i)
            accepts = accepts || protocols[i] == wanted;
        XFree(protocols);
    }
    return accepts;
}

bool XWindowHelper::sendDeleteWindow(XWindowId window) const {
    QuietErrors quiet(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display_, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(atom(display_, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // NoEventMask sends the event to the client that created the window. A non-zero status says
    // only that the event was encoded; an error for a vanished window comes later and is swallowed
    // by the guard.
    const Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
    return sent != 0;
}

} // namespace kestro::test
