/*
 * Runs a shell script under dbus-run-session and follows it through its output: the first line is
 * the bus address, a later line says whether the service came up. The constructor blocks until
 * that verdict, an early exit or a timeout, and leaves either an address or a problem text. The
 * destructor ends the script by closing its input. lockDefaultCollection() reaches the same bus
 * through separate gdbus runs, so it needs a session that became ready.
 */
#include "support/secret_service_session.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace kestro::test {

namespace {

// Prints the bus address, starts the keyring with the password on its standard input, waits
// for the service name, says "ready", and holds the session until its own input closes.
const char* const kScript = R"(echo "$DBUS_SESSION_BUS_ADDRESS"
printf '%s' "$KESTRO_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
if gdbus wait --session --timeout 20 org.freedesktop.secrets; then echo ready; else echo failed; fi
read -r _
kill "$keyring" 2>/dev/null
wait
)";

} // namespace

SecretServiceSession::SecretServiceSession(const QString& runtimeDir)
    : process_(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("KESTRO_TEST_KEYRING_PASSWORD"),
                       QStringLiteral("keystore-test-password"));
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QString::fromLatin1(kScript)});
    if (!process_->waitForStarted(10'000)) {
        problem_ = QStringLiteral("dbus-run-session did not start: ") + process_->errorString();
        return;
    }
    QByteArray output;
    // Longer than the 20 seconds the script itself waits for the name, which leaves time for its
    // "failed" line to arrive before this loop gives up.
    const QDeadlineTimer deadline(30'000);
    // Output can arrive in pieces, so the search covers everything gathered so far, not just the
    // latest read.
    while (!output.contains("ready\n") && !output.contains("failed\n") && !deadline.hasExpired()) {
        if (process_->state() != QProcess::Running)
            break;
        // At least 1 ms, since the deadline may run out between the loop's test and this call.
        process_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += process_->readAllStandardOutput();
    }
    if (!output.contains("ready\n")) {
        problem_ = QStringLiteral("the Secret Service did not come up: ") +
                   QString::fromLocal8Bit(output + process_->readAllStandardError());
        return;
    }
    // Filled only after "ready" was seen, because a non-empty address is what isReady() reports.
    // Output of "A\nready\n" gives "A".
    address_ = output.left(output.indexOf('\n')).trimmed();
}

SecretServiceSession::~SecretServiceSession() {
    if (process_->state() == QProcess::NotRunning)
        return;
    // End of input releases the script's `read`, after which it stops the keyring and waits for
    // it. Killing the process at once would skip that cleanup, so kill() is kept for a script
    // still running after 15 seconds.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(15'000)) {
        process_->kill();
        process_->waitForFinished(5'000);
    }
}

bool SecretServiceSession::lockDefaultCollection() const {
    QProcess gdbus;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited bus address, so gdbus talks to the private bus and not to the desktop
    // session's keyring.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address_));
    gdbus.setProcessEnvironment(environment);
    const QStringList common{
        QStringLiteral("call"),          QStringLiteral("--session"),
        QStringLiteral("--dest"),        QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("--method")};
    gdbus.start(QStringLiteral("gdbus"),
                common + QStringList{QStringLiteral("org.freedesktop.Secret.Service.ReadAlias"),
                                     QStringLiteral("default")});
    if (!gdbus.waitForFinished(10'000) || gdbus.exitCode() != 0)
        return false;
    // "(objectpath '/org/freedesktop/secrets/collection/login',)"
    const QByteArray answer = gdbus.readAllStandardOutput();
    // The path sits between the first two quotes: in "(objectpath '/a',)" they are at 12 and 15,
    // so two characters are taken from 13. Without quotes both searches give -1 and the check
    // below refuses the answer.
    const qsizetype open = answer.indexOf('\'');
    const qsizetype close = answer.indexOf('\'', open + 1);
    if (open < 0 || close <= open)
        return false;
    const QString collection = QString::fromLatin1(answer.mid(open + 1, close - open - 1));
    // The Secret Service answers "/" when no collection has the alias.
    if (collection == u"/")
        return false;
    // The process object can be started again because the first run has finished. Lock takes an
    // array of object paths, hence the brackets around the single quoted path.
    gdbus.start(QStringLiteral("gdbus"),
                common + QStringList{QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                                     QStringLiteral("['%1']").arg(collection)});
    return gdbus.waitForFinished(10'000) && gdbus.exitCode() == 0;
}

} // namespace kestro::test
