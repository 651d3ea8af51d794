#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <optional>

namespace kestro {

// Mends X11 auto-repeat where Qt misses it. A held key reaches Qt as pairs of a release and a
// press with one timestamp; Qt marks a pair as auto-repeat only when the press is already
// queued when the release is handled, and otherwise delivers a real release and a real press,
// so a held select key would act in the middle of the hold. Installed on a window, this holds
// back each release from the X server a moment: a press of the same key with the same
// timestamp makes the pair a repeat (the release dropped, the press marked), anything else
// lets the release through first. A press that comes after its release went through (a loop
// too busy to read it in time) is still marked, so a hold never starts twice. A remote's select
// key, which Qt's X11 key table leaves without a key, goes on as Qt::Key_Select.
class X11RepeatPairs : public QObject {
    Q_OBJECT
public:
    // How long a release waits for its pair; far longer than the gap within one.
    static constexpr int kPairWaitMillis = 40;

    // Installs one on the window unless it has one or the platform is not X11.
    static void installOn(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit X11RepeatPairs(QWindow* window);
    void flush();
    void deliver(const QKeyEvent& event, bool autoRepeat);

    QPointer<QWindow> window_;
    struct Stamp {
        int key;
        quint64 timestamp;
        bool operator==(const Stamp&) const = default;
    };
    std::unique_ptr<QKeyEvent> heldRelease_;
    // The release let through last, while nothing else came after it.
    std::optional<Stamp> lastReleased_;
    QTimer timer_;
    bool delivering_ = false;
};

} // namespace kestro
