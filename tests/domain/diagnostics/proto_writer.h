/*
 * Builds protocol-buffer bytes by hand and assembles sample tombstones from them. ProtoWriter
 * appends each field to one buffer in call order and returns itself, so calls chain and the order
 * of calls is the order on the wire. The free functions nest writers from the inside out: frames
 * go into a thread, a thread into an entry, entries into the tombstone.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestro::test {

// Writes protocol-buffer fields, so tests build tombstones field by field.
class ProtoWriter {
public:
    ProtoWriter& varint(int field, quint64 value) {
        key(field, 0);
        raw(value);
        return *this;
    }
    ProtoWriter& bytes(int field, const QByteArray& value) {
        key(field, 2);
        raw(static_cast<quint64>(value.size()));
        out_ += value;
        return *this;
    }
    ProtoWriter& text(int field, const QString& value) { return bytes(field, value.toUtf8()); }
    // Copies the inner bytes as they are now; fields added to inner afterwards don't reach this
    // writer.
    ProtoWriter& message(int field, const ProtoWriter& inner) { return bytes(field, inner.out_); }
    ProtoWriter& fixed64(int field) {
        key(field, 1);
        out_ += QByteArray(8, '\0');
        return *this;
    }
    // Adds no key and no length, which lets a test append damaged or cut-off fields.
    ProtoWriter& rawBytes(const QByteArray& bytes) {
        out_ += bytes;
        return *this;
    }
    const QByteArray& data() const { return out_; }

private:
    // The low three bits hold the wire type and the rest the field number: field 5 as a varint
    // gives 5 * 8 + 0 = 0x28.
    void key(int field, int wireType) { raw((static_cast<quint64>(field) << 3) | wireType); }
    // Writes seven bits at a time, lowest first, with the top bit set while more follow: 4200
    // becomes e8 20. The loop tests at its end so that zero still yields one byte.
    void raw(quint64 value) {
        do {
            char byte = static_cast<char>(value & 0x7f);
            value >>= 7;
            if (value != 0)
                byte = static_cast<char>(byte | 0x80);
            out_ += byte;
        } while (value != 0);
    }
    QByteArray out_;
};

// An empty function or build id and a zero offset leave their fields out, while the file is
// written even when empty. Readers are thus tested on both absent and empty fields.
inline ProtoWriter frame(quint64 relPc, const QString& file, const QString& function = {},
                         quint64 offset = 0, const QString& buildId = {}) {
    ProtoWriter f;
    f.varint(1, relPc).varint(2, relPc + 0x1000).varint(3, 0x7ff0);
    if (!function.isEmpty())
        f.text(4, function);
    if (offset != 0)
        f.varint(5, offset);
    f.text(6, file);
    if (!buildId.isEmpty())
        f.text(8, buildId);
    return f;
}

// The id appears twice, as the key of the entry and inside the thread message.
inline ProtoWriter threadEntry(quint64 id, const QString& name, const QList<ProtoWriter>& frames) {
    ProtoWriter thread;
    thread.varint(1, id).text(2, name);
    for (const ProtoWriter& f : frames)
        thread.message(4, f);
    ProtoWriter entry;
    entry.varint(1, id).message(2, thread);
    return entry;
}

// A native crash: SIGSEGV at 0xdead, thread "RenderThread" (tid 4242) in libfoo.so, one more
// thread, an abort message and a cause.
inline QByteArray sampleTombstone() {
    ProtoWriter signal;
    signal.varint(1, 11).text(2, "SIGSEGV").varint(3, 1).text(4, "SEGV_MAPERR").varint(8, 1).varint(
        9, 0xdead);
    ProtoWriter cause;
    cause.text(1, "null pointer dereference");
    // Thread 4300 is written before the crashing thread 4242, so bytes cut from the end damage the
    // crashing thread first.
    ProtoWriter t;
    t.text(2, "kestro/device:14/AP1A/1:user/release-keys")
        .text(4, "2026-06-10 14:03:07.123456789+0200")
        .varint(5, 4200)
        .varint(6, 4242)
        .message(10, signal)
        .text(14, "boom")
        .message(15, cause)
        .message(16, threadEntry(4300, "", {frame(0x10, "/system/lib64/libc.so", "read", 4)}))
        .message(16, threadEntry(4242, "RenderThread",
                                 {frame(0x1a2b, "/system/lib64/libc.so", "abort", 0),
                                  frame(0x2b3c, "/data/app/lib/arm64/libfoo.so", "bar", 12,
                                        "abc123"),
                                  frame(0x3c4d, "")}));
    return t.data();
}

} // namespace kestro::test
