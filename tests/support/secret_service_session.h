#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

namespace kestro::test {

// A private D-Bus session bus with GNOME Keyring serving the Secret Service on it, unlocked
// with a password piped in at start ("login", the default collection, is made on the first
// run). Keyrings live under the XDG_DATA_HOME this process has when the session starts, so
// use it below an XdgEnvGuard. The session ends with this object: the script's standard
// input closes, it stops the keyring, and dbus-run-session takes its bus down.
class SecretServiceSession {
public:
    // Starts and waits until the Secret Service is on the bus; check isReady().
    explicit SecretServiceSession(const QString& runtimeDir);
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    bool isReady() const { return !address_.isEmpty(); }
    // What went wrong when it is not ready.
    QString problem() const { return problem_; }
    // The bus address, for DBUS_SESSION_BUS_ADDRESS.
    QByteArray address() const { return address_; }

    // Locks the default collection through the Secret Service itself; no prompt is involved.
    bool lockDefaultCollection() const;

private:
    std::unique_ptr<QProcess> process_;
    QByteArray address_;
    QString problem_;
};

} // namespace kestro::test
