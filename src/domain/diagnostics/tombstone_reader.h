#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kestro {

// The signal of a native crash, as the tombstone names it.
struct TombstoneSignal {
    int number = 0;
    QString name;
    int code = 0;
    QString codeName;
    bool hasFaultAddress = false;
    quint64 faultAddress = 0;
    bool operator==(const TombstoneSignal&) const = default;
};

struct TombstoneFrame {
    quint64 relPc = 0;
    QString functionName;
    qint64 functionOffset = 0;
    QString fileName;
    QString buildId;
    bool operator==(const TombstoneFrame&) const = default;
};

struct TombstoneThread {
    qint64 id = 0;
    QString name;
    std::vector<TombstoneFrame> frames;
    bool operator==(const TombstoneThread&) const = default;
};

// A native-crash tombstone as far as it decoded. Traces come from outside the app: a damaged
// one gives what was read before the damage, with the reason in decodeError.
struct TombstoneInfo {
    QString buildFingerprint;
    QString timestamp;
    QString abortMessage;
    qint64 pid = 0;
    qint64 tid = 0;
    std::optional<TombstoneSignal> signal;
    QStringList causes;
    // By thread id, in the order the ids first arrived.
    std::vector<std::pair<qint64, TombstoneThread>> threads;
    // "tombstone: " + the reason; none when the whole input decoded.
    std::optional<QString> decodeError;

    bool operator==(const TombstoneInfo&) const = default;
    // The thread whose id is tid.
    const TombstoneThread* crashingThread() const;
    // The crashing thread's first frame outside /apex/ and /system/, else its first frame.
    std::optional<TombstoneFrame> topFrame() const;
    // "libfoo.so (bar+12)" or "libfoo.so+0x1a2b".
    std::optional<QString> topFrameSummary() const;
    // The text Android's crash dumper writes for the tombstone.
    QString toDebuggerdText() const;
};

// Decodes the protocol-buffer tombstone; never throws.
TombstoneInfo decodeTombstone(QByteArrayView bytes);

// The 64-bit value as 16 lower-case hex digits, and without its leading zeros ("0" for zero).
QString paddedHex(quint64 value);
QString strippedHex(quint64 value);

} // namespace kestro
