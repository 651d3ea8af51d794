#pragma once
// The process's resident memory, for benchmarks whose goal is a memory ceiling or growth.
#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in KiB ("VmRSS:"); 0 when it cannot be read.
inline long procStatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// VmRSS in KiB; 0 when it cannot be read.
inline long residentKb() {
    return procStatusKb("VmRSS:");
}

// The peak resident size so far (VmHWM) in KiB; 0 when it cannot be read.
inline long peakResidentKb() {
    return procStatusKb("VmHWM:");
}
