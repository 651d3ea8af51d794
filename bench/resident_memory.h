#pragma once
// The process's resident memory, for benchmarks whose goal is a memory ceiling or growth.
#include <QByteArray>
#include <QFile>
#include <cstring>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// VmRSS in KiB; 0 when it cannot be read.
inline long residentKb() {
    return statusKb("VmRSS:");
}

// Sets the peak (VmHWM) back to the present resident size, so a peak read later is the work's.
inline void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
