#include "presentation/widgets/x11_repeat_pairs.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace kestro {
namespace {

// X11's keysym of a remote's select key, which Qt 6.4's X11 key table does not name.
constexpr quint32 kX11SelectKeysym = 0xff60;

} // namespace

void X11RepeatPairs::installOn(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb") ||
        window->findChild<X11RepeatPairs*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new X11RepeatPairs(window));
}

X11RepeatPairs::X11RepeatPairs(QWindow* window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setInterval(kPairWaitMillis);
    connect(&timer_, &QTimer::timeout, this, &X11RepeatPairs::flush);
}

void X11RepeatPairs::deliver(const QKeyEvent& event, bool autoRepeat) {
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                   event.nativeModifiers(), event.text(), autoRepeat, ushort(event.count()), event.device());
    copy.setTimestamp(event.timestamp());
    delivering_ = true;
    if (window_)
        QCoreApplication::sendEvent(window_, &copy);
    delivering_ = false;
}

void X11RepeatPairs::flush() {
    timer_.stop();
    if (std::unique_ptr<QKeyEvent> release = std::move(heldRelease_)) {
        lastReleased_ = Stamp{release->key(), release->timestamp()};
        deliver(*release, false);
    }
}

bool X11RepeatPairs::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_ || watched != window_)
        return false;
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (!key) {
        // Whatever else comes keeps its order after the held release.
        if (heldRelease_ && event->isInputEvent())
            flush();
        return false;
    }
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // It arrives as key 0, which nothing acts on: it goes on as Key_Select, pairs and all.
    if (keyEvent->key() == 0 && keyEvent->nativeVirtualKey() == kX11SelectKeysym) {
        QKeyEvent named(type, Qt::Key_Select, keyEvent->modifiers(), keyEvent->nativeScanCode(),
                        keyEvent->nativeVirtualKey(), keyEvent->nativeModifiers(), keyEvent->text(),
                        keyEvent->isAutoRepeat(), ushort(keyEvent->count()), keyEvent->device());
        named.setTimestamp(keyEvent->timestamp());
        if (!eventFilter(watched, &named))
            deliver(named, named.isAutoRepeat());
        return true;
    }
    // Only what the X server sent: synthesised events carry no scan code.
    if (keyEvent->nativeScanCode() == 0 || keyEvent->isAutoRepeat()) {
        flush();
        return false;
    }
    const Stamp stamp{keyEvent->key(), keyEvent->timestamp()};
    if (type == QEvent::KeyPress && heldRelease_ && Stamp{heldRelease_->key(), heldRelease_->timestamp()} == stamp) {
        heldRelease_.reset();
        timer_.stop();
        deliver(*keyEvent, true);
        return true;
    }
    // Its release went through before it came (a loop too busy to read it in time): the
    // press at least stays a repeat, so the hold acts once.
    if (type == QEvent::KeyPress && !heldRelease_ && lastReleased_ == stamp) {
        lastReleased_.reset();
        deliver(*keyEvent, true);
        return true;
    }
    flush();
    lastReleased_.reset();
    if (type == QEvent::KeyRelease) {
        heldRelease_ = std::unique_ptr<QKeyEvent>(keyEvent->clone());
        timer_.start();
        return true;
    }
    return false;
}

} // namespace kestro
