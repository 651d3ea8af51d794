#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

struct _XDisplay;

namespace kestro::test {

// An X window id (Xlib's Window), kept out of Xlib's macro-laden headers.
using XWindowId = unsigned long;

// Looks at top-level windows through a connection of its own to $DISPLAY. Xvfb runs without
// a window manager, so this is also what closes windows and reads size hints in tests.
// Calls on a window that has gone away fail quietly instead of ending the process.
class XWindowHelper {
public:
    XWindowHelper(); // throws when there is no display
    ~XWindowHelper();
    XWindowHelper(const XWindowHelper&) = delete;
    XWindowHelper& operator=(const XWindowHelper&) = delete;

    // The root's children: with no window manager these are the top-level windows.
    std::vector<XWindowId> topLevelWindows() const;
    // The first mapped top-level window with exactly this title (_NET_WM_NAME or WM_NAME).
    std::optional<XWindowId> findByTitle(const QString& title) const;
    // The first mapped top-level window whose _NET_WM_PID is `pid`.
    std::optional<XWindowId> findByPid(qint64 pid) const;
    // Poll while the event loop keeps turning, for windows of this process or a child.
    std::optional<XWindowId> waitForTitle(const QString& title, std::chrono::milliseconds timeout);
    std::optional<XWindowId> waitForPid(qint64 pid, std::chrono::milliseconds timeout);

    QString title(XWindowId window) const;
    std::optional<qint64> pid(XWindowId window) const;
    bool exists(XWindowId window) const;
    bool isMapped(XWindowId window) const;
    // Position on the root window and size.
    QRect geometry(XWindowId window) const;
    // The minimum size from WM_NORMAL_HINTS, if the window sets one.
    std::optional<QSize> minimumSize(XWindowId window) const;
    bool acceptsDeleteWindow(XWindowId window) const; // WM_PROTOCOLS holds WM_DELETE_WINDOW
    // Asks the window to close, as a window manager's close button would.
    bool sendDeleteWindow(XWindowId window) const;

private:
    _XDisplay* display_ = nullptr;
};

} // namespace kestro::test
