#pragma once
// The process's resident memory, for benchmarks whose goal is a memory ceiling or growth.
#include <QByteArray>
#include <QFile>

// VmRSS of /proc/self/status in KiB; 0 when it cannot be read.
inline long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}
