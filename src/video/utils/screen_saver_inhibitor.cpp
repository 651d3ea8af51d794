/*
 * Keeps the screen awake by asking the desktop's screen saver service over D-Bus for an
 * inhibition, and ends it by handing back the cookie it got. setAwake only records the wish; sync
 * compares it with the cookie and starts the call that is needed, without blocking. The reply
 * handlers update the cookie and call sync again, except after a failed Inhibit.
 */
#include "video/utils/screen_saver_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace kestro::velune {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(ScreenSaverInhibitor::kService),
                                          QString::fromLatin1(ScreenSaverInhibitor::kPath),
                                          kInterface, method);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

ScreenSaverInhibitor& ScreenSaverInhibitor::sessionInhibitor() {
    static ScreenSaverInhibitor* inhibitor =
        new ScreenSaverInhibitor(QDBusConnection::sessionBus());
    return *inhibitor;
}

void ScreenSaverInhibitor::setAwake(bool awake) {
    awake_ = awake;
    sync();
}

// One request at a time; when it answers, the wish as it is then decides the next one.
void ScreenSaverInhibitor::sync() {
    // If the wish goes from true to false before Inhibit has answered, the second setAwake stops
    // here. The reply then stores the cookie, and its own sync sends UnInhibit.
    if (requestInFlight_)
        return;
    if (awake_ && !cookie_)
        inhibit();
    else if (!awake_ && cookie_)
        uninhibit();
}

void ScreenSaverInhibitor::inhibit() {
    if (!bus_.isConnected()) {
        logUnavailable(QStringLiteral("no D-Bus session bus"));
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Kestro") << QStringLiteral("Playing video");
    requestInFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // The watcher is the sender of this signal, so it is deleted later from the event loop;
        // the reply is still read from it below.
        watcher->deleteLater();
        requestInFlight_ = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            logUnavailable(reply.error().message());
            return; // a failed request is not retried until the holders ask again
        }
        // After a success, the next failure is logged again.
        unavailableLogged_ = false;
        cookie_ = reply.value();
        emit inhibitedChanged(true);
        sync();
    });
}

void ScreenSaverInhibitor::uninhibit() {
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    // The cookie is read unchecked: sync comes here only while one is held. It is kept until the
    // reply arrives.
    call << *cookie_;
    requestInFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        requestInFlight_ = false;
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            qDebug().noquote() << "velune_video: releasing the screen saver failed:"
                               << reply.error().message();
        // The service forgets an inhibition whose client is gone, and an unknown cookie is
        // nothing to hold on to: either way ours is over.
        cookie_.reset();
        emit inhibitedChanged(false);
        sync();
    });
}

void ScreenSaverInhibitor::logUnavailable(const QString& reason) {
    // Repeated failures are logged once until a request succeeds.
    if (unavailableLogged_)
        return;
    unavailableLogged_ = true;
    qDebug().noquote() << "velune_video: cannot keep the screen awake:" << reason;
}

} // namespace kestro::velune
