#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace kestro {

// Whether the app state counts as the foreground: no state yet, resumed or inactive (a focus
// loss is not the background).
bool t1AppActiveNow();

// Follows whether the app is in the foreground: the app state resumed or inactive, and the main
// window neither hidden nor minimised. On X11 Qt leaves the app state Active or Inactive for a
// hidden or minimised window, so the window's visibility counts too. UI thread only.
class ForegroundTracker : public QObject {
    Q_OBJECT
public:
    // `window` none: the app's first top-level window, when it has one. `onChange` is called
    // with the new answer each time it changes.
    explicit ForegroundTracker(std::function<void(bool active)> onChange, QWindow* window = nullptr,
                             QObject* parent = nullptr);

    bool active() const;

private:
    void recheck();

    std::function<void(bool)> onChange_;
    QPointer<QWindow> window_;
    bool lastActive_ = true;
};

} // namespace kestro
