/*
 * Decodes a crash record in protobuf wire format into a TombstoneInfo and renders it as
 * debuggerd-style text or a one-line summary. Cursor reads the raw values, forEachField walks a
 * message's keys, and one decode function per message type picks the field numbers it knows; the
 * rest are skipped. Nested messages are views into the same input, while text is copied out, so
 * the result does not depend on the input buffer. Malformed input raises ProtoDecodeError, which
 * decodeTombstone turns into decodeError while keeping what was read before. The TombstoneInfo
 * methods then work on the decoded data alone.
 */
#include "domain/diagnostics/tombstone_reader.h"

#include <algorithm>
#include <stdexcept>

namespace kestro {
namespace {

// Thrown by Cursor and caught in decodeTombstone, so it does not reach that function's callers.
class ProtoDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read position over bytes the caller keeps alive; length-delimited fields are views.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    // Seven bits per byte, lowest group first, with the high bit meaning that more follow: 0xAC
    // 0x02 gives 44 + (2 << 7) = 300.
    quint64 varint() {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            if (atEnd())
                throw ProtoDecodeError("ran out of bytes");
            const auto byte = static_cast<quint8>(bytes_[pos_++]);
            if (shift < 64)
                value |= static_cast<quint64>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return value;
            // The tenth byte is read at shift 63 and fills the last of the 64 bits; if it still
            // announces another, the value cannot fit.
            if (shift >= 63)
                throw ProtoDecodeError("varint too long");
        }
    }

    QByteArrayView lengthDelimited() {
        // A length of 2^63 or more turns negative in the cast and is refused. Comparing with the
        // bytes left, rather than adding to pos_, keeps a huge length from overflowing the sum.
        const auto length = static_cast<qint64>(varint());
        if (length < 0 || length > bytes_.size() - pos_)
            throw ProtoDecodeError("length-delimited field overruns buffer");
        const QByteArrayView view = bytes_.sliced(pos_, length);
        pos_ += length;
        return view;
    }

    // Moves past a value without interpreting it. The wire type alone gives the size, which is
    // what lets unknown fields be ignored; for types other than these four the size is unknown, so
    // decoding cannot go on.
    void skip(int wireType) {
        switch (wireType) {
        case 0:
            varint();
            return;
        case 1:
            advance(8);
            return;
        case 2:
            lengthDelimited();
            return;
        case 5:
            advance(4);
            return;
        default:
            throw ProtoDecodeError("unsupported wire type " + std::to_string(wireType));
        }
    }

private:
    void advance(qsizetype count) {
        if (count > bytes_.size() - pos_)
            throw ProtoDecodeError("skip overruns buffer");
        pos_ += count;
    }

    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

// Makes an owned copy; invalid UTF-8 becomes replacement characters instead of an error.
QString protoText(QByteArrayView bytes) {
    return QString::fromUtf8(bytes);
}

// Calls `field(number, wireType, cursor)` for each key; a field it does not take is skipped.
template <typename F> void forEachField(QByteArrayView bytes, F field) {
    // The callback must either consume the whole value and return true, or leave the cursor
    // untouched and return false. Anything else puts the next key read at the wrong byte.
    Cursor cursor(bytes);
    while (!cursor.atEnd()) {
        // The low three bits are the wire type and the rest the field number: key 0x12 (18) is
        // field 2, wire type 2.
        const quint64 key = cursor.varint();
        const int number = static_cast<int>(key >> 3);
        const int wireType = static_cast<int>(key & 7);
        if (!field(number, wireType, cursor))
            cursor.skip(wireType);
    }
}

// Each branch tests the wire type along with the number, so a known field in an unexpected
// encoding is skipped, not misread. A field that occurs twice keeps its last value. Negative
// numbers arrive as 64-bit varints, and the cast to int restores them: 2^64 - 6 becomes -6.
TombstoneSignal decodeSignal(QByteArrayView bytes) {
    TombstoneSignal signal;
    forEachField(bytes, [&](int number, int wire, Cursor& c) {
        if (wire == 0 && number == 1)
            signal.number = static_cast<int>(c.varint());
        else if (wire == 2 && number == 2)
            signal.name = protoText(c.lengthDelimited());
        else if (wire == 0 && number == 3)
            signal.code = static_cast<int>(c.varint());
        else if (wire == 2 && number == 4)
            signal.codeName = protoText(c.lengthDelimited());
        else if (wire == 0 && number == 8)
            signal.hasFaultAddress = c.varint() != 0;
        else if (wire == 0 && number == 9)
            signal.faultAddress = c.varint();
        else
            return false;
        return true;
    });
    return signal;
}

// Fields that are absent keep the defaults of TombstoneFrame; frameLine and topFrameSummary test
// for the empty names this can leave.
TombstoneFrame decodeFrame(QByteArrayView bytes) {
    TombstoneFrame frame;
    forEachField(bytes, [&](int number, int wire, Cursor& c) {
        if (wire == 0 && number == 1)
            frame.relPc = c.varint();
        else if (wire == 2 && number == 4)
            frame.functionName = protoText(c.lengthDelimited());
        else if (wire == 0 && number == 5)
            frame.functionOffset = static_cast<qint64>(c.varint());
        else if (wire == 2 && number == 6)
            frame.fileName = protoText(c.lengthDelimited());
        else if (wire == 2 && number == 8)
            frame.buildId = protoText(c.lengthDelimited());
        else
            return false;
        return true;
    });
    return frame;
}

// Frames are appended in the order they are stored, and topFrame relies on the first being the
// innermost.
TombstoneThread decodeThread(QByteArrayView bytes) {
    TombstoneThread thread;
    forEachField(bytes, [&](int number, int wire, Cursor& c) {
        if (wire == 0 && number == 1)
            thread.id = static_cast<qint64>(c.varint());
        else if (wire == 2 && number == 2)
            thread.name = protoText(c.lengthDelimited());
        else if (wire == 2 && number == 4)
            thread.frames.push_back(decodeFrame(c.lengthDelimited()));
        else
            return false;
        return true;
    });
    return thread;
}

// Empty when the message carries no text field, so the caller adds no line for it; a text that is
// present but empty still counts.
std::optional<QString> decodeCause(QByteArrayView bytes) {
    std::optional<QString> cause;
    forEachField(bytes, [&](int number, int wire, Cursor& c) {
        if (wire != 2 || number != 1)
            return false;
        cause = protoText(c.lengthDelimited());
        return true;
    });
    return cause;
}

// Protobuf stores a map as repeated messages with the key in field 1 and the value in field 2.
// Both are collected before anything is stored, so their order does not matter and a decoding
// error leaves `info` unchanged.
void decodeThreadEntry(QByteArrayView bytes, TombstoneInfo& info) {
    qint64 id = 0;
    std::optional<TombstoneThread> thread;
    forEachField(bytes, [&](int number, int wire, Cursor& c) {
        if (wire == 0 && number == 1)
            id = static_cast<qint64>(c.varint());
        else if (wire == 2 && number == 2)
            thread = decodeThread(c.lengthDelimited());
        else
            return false;
        return true;
    });
    // An entry without a thread is dropped, while one without a key is filed under id 0.
    if (!thread)
        return;
    // A repeated key replaces the earlier thread but keeps its place, so ids in `threads` stay
    // unique.
    const auto same = std::find_if(info.threads.begin(), info.threads.end(),
                                   [id](const auto& entry) { return entry.first == id; });
    if (same != info.threads.end())
        same->second = std::move(*thread);
    else
        info.threads.emplace_back(id, std::move(*thread));
}

bool isSystemFile(const QString& fileName) {
    return fileName.startsWith(QLatin1String("/apex/")) ||
           fileName.startsWith(QLatin1String("/system/"));
}

QString baseNameOf(const QString& fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("?");
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return fileName.mid(fileName.lastIndexOf(u'/') + 1);
}

// Index 0, pc 0x1a2b, file "libx.so", function "run" and offset 16 give "#00 pc 0000000000001a2b
// libx.so (run+16)" after the indent. The offset is decimal and left out when 0, unlike in
// topFrameSummary, which writes "+0".
QString frameLine(int index, const TombstoneFrame& frame) {
    QString line = QStringLiteral("      #") + QString::number(index).rightJustified(2, u'0') +
                   QStringLiteral(" pc ") + paddedHex(frame.relPc) + QStringLiteral("  ") +
                   (frame.fileName.isEmpty() ? QStringLiteral("<unknown>") : frame.fileName);
    if (!frame.functionName.isEmpty()) {
        line += QStringLiteral(" (") + frame.functionName;
        if (frame.functionOffset != 0)
            line += u'+' + QString::number(frame.functionOffset);
        line += u')';
    }
    if (!frame.buildId.isEmpty())
        line += QStringLiteral(" (BuildId: ") + frame.buildId + u')';
    return line;
}

} // namespace

// Sixteen digits, zero-filled: 26 becomes "000000000000001a". strippedHex gives "1a" for the same
// value.
QString paddedHex(quint64 value) {
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

QString strippedHex(quint64 value) {
    return QString::number(value, 16);
}

// Does not fail on malformed data: the fields read before the error stay and decodeError says why
// it stopped. A nested message is assigned only after it has decoded completely, so if the third
// thread is cut short, the first two remain and the third is absent. Empty input gives a default
// TombstoneInfo with no error.
TombstoneInfo decodeTombstone(QByteArrayView bytes) {
    TombstoneInfo info;
    try {
        forEachField(bytes, [&](int number, int wire, Cursor& c) {
            if (wire == 2 && number == 2)
                info.buildFingerprint = protoText(c.lengthDelimited());
            else if (wire == 2 && number == 4)
                info.timestamp = protoText(c.lengthDelimited());
            else if (wire == 0 && number == 5)
                info.pid = static_cast<qint64>(c.varint());
            else if (wire == 0 && number == 6)
                info.tid = static_cast<qint64>(c.varint());
            else if (wire == 2 && number == 10)
                info.signal = decodeSignal(c.lengthDelimited());
            else if (wire == 2 && number == 14)
                info.abortMessage = protoText(c.lengthDelimited());
            else if (wire == 2 && number == 15) {
                if (auto cause = decodeCause(c.lengthDelimited()))
                    info.causes.append(*cause);
            } else if (wire == 2 && number == 16)
                decodeThreadEntry(c.lengthDelimited(), info);
            else
                return false;
            return true;
        });
    } catch (const ProtoDecodeError& error) {
        info.decodeError = QStringLiteral("tombstone: ") + QString::fromUtf8(error.what());
    }
    return info;
}

// Looks up by the map key, not by the thread's own id field. The pointer refers into `threads` and
// is valid only while this object lives and that container is unchanged; null when no entry has
// the crashing tid.
const TombstoneThread* TombstoneInfo::crashingThread() const {
    for (const auto& [id, thread] : threads) {
        if (id == tid)
            return &thread;
    }
    return nullptr;
}

// Prefers the first frame outside /apex/ and /system/, since a crash often ends inside a system
// library that was called from elsewhere. With frames from /apex/…/libc.so and then
// /data/…/libx.so, the second is returned. A frame without a file name counts as non-system. If
// all are system frames, the innermost one is used.
std::optional<TombstoneFrame> TombstoneInfo::topFrame() const {
    const TombstoneThread* thread = crashingThread();
    if (thread == nullptr || thread->frames.empty())
        return std::nullopt;
    for (const TombstoneFrame& frame : thread->frames) {
        if (!isSystemFile(frame.fileName))
            return frame;
    }
    return thread->frames.front();
}

// Gives "libx.so (run+16)" when the function is known, else the file and hex pc, as in
// "libx.so+0x1a2b"; a missing file name shows as "?".
std::optional<QString> TombstoneInfo::topFrameSummary() const {
    const std::optional<TombstoneFrame> frame = topFrame();
    if (!frame)
        return std::nullopt;
    const QString base = baseNameOf(frame->fileName);
    if (!frame->functionName.isEmpty())
        return base + QStringLiteral(" (") + frame->functionName + u'+' +
               QString::number(frame->functionOffset) + u')';
    return base + QStringLiteral("+0x") + strippedHex(frame->relPc);
}

// Also works on a partial decode: without the crashing thread its name is blank and the backtrace
// section says so, while the remaining threads are still listed.
QString TombstoneInfo::toDebuggerdText() const {
    QStringList lines;
    const TombstoneThread* crashing = crashingThread();
    lines << QStringLiteral("Build fingerprint: '") + buildFingerprint + u'\'';
    lines << QStringLiteral("Timestamp: ") + timestamp;
    lines << QStringLiteral("pid: %1, tid: %2, name: %3")
                 .arg(pid)
                 .arg(tid)
                 .arg(crashing ? crashing->name : QString());
    // A fault address of 0 is a real value, so hasFaultAddress and not the number decides between
    // "0x0" and the dashes.
    if (signal) {
        lines << QStringLiteral("signal %1 (%2), code %3 (%4), fault addr %5")
                     .arg(signal->number)
                     .arg(signal->name)
                     .arg(signal->code)
                     .arg(signal->codeName,
                          signal->hasFaultAddress ? QStringLiteral("0x") +
                                                        strippedHex(signal->faultAddress)
                                                  : QStringLiteral("--------"));
    }
    if (!abortMessage.isEmpty())
        lines << QStringLiteral("Abort message: '") + abortMessage + u'\'';
    for (const QString& cause : causes)
        lines << QStringLiteral("Cause: ") + cause;
    lines << QString() << QStringLiteral("backtrace:");
    if (crashing == nullptr || crashing->frames.empty()) {
        lines << QStringLiteral("      (no backtrace)");
    } else {
        for (size_t i = 0; i < crashing->frames.size(); ++i)
            lines << frameLine(static_cast<int>(i), crashing->frames[i]);
    }
    // Pointers into `threads` spare copying the stacks; this const method does not change that
    // container, so they stay valid.
    std::vector<const std::pair<qint64, TombstoneThread>*> others;
    for (const auto& entry : threads) {
        if (entry.first != tid)
            others.push_back(&entry);
    }
    // Ordered by ascending tid, so the text does not depend on the order of the entries in the
    // input.
    std::stable_sort(others.begin(), others.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : others) {
        const TombstoneThread& thread = entry->second;
        lines << QString()
              << (thread.name.isEmpty() ? QStringLiteral("?") : thread.name) +
                     QStringLiteral(" (tid %1):").arg(entry->first);
        // The crashing thread is printed in full, the others with at most their first 8 frames,
        // which keeps the text short for processes with many threads.
        const size_t shown = std::min<size_t>(thread.frames.size(), 8);
        for (size_t i = 0; i < shown; ++i)
            lines << frameLine(static_cast<int>(i), thread.frames[i]);
    }
    // Placed last, so a reader of an incomplete report learns that threads or fields may be
    // absent.
    if (decodeError)
        lines << QString() << QStringLiteral("(partial decode: ") + *decodeError + u')';
    return lines.join(u'\n') + u'\n';
}

} // namespace kestro
