/*
 * Decodes hand-built tombstone bytes and checks the text report, the one-line summary of the top
 * frame and the handling of damaged input. Each test builds its bytes with ProtoWriter, passes
 * them to decodeTombstone and examines the TombstoneInfo that comes back. Damage doesn't throw: it
 * is recorded in decodeError beside the fields read so far.
 */
#include <gtest/gtest.h>

#include "domain/diagnostics/proto_writer.h"
#include "domain/diagnostics/tombstone_reader.h"

namespace kestro {
namespace {

using test::frame;
using test::ProtoWriter;
using test::threadEntry;

TEST(TombstoneReaderTest, AWholeTombstoneRendersAsTheCrashDumperWritesIt) {
    const TombstoneInfo info = decodeTombstone(test::sampleTombstone());
    EXPECT_FALSE(info.decodeError);
    // The crashing thread's frames come first although its entry is second in the input, and the
    // other thread follows under its own heading. An empty thread name prints as "?", an empty
    // file as <unknown>, and a zero offset is left out.
    EXPECT_EQ(info.toDebuggerdText().toStdString(),
              "Build fingerprint: 'kestro/device:14/AP1A/1:user/release-keys'\n"
              "Timestamp: 2026-06-10 14:03:07.123456789+0200\n"
              "pid: 4200, tid: 4242, name: RenderThread\n"
              "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0xdead\n"
              "Abort message: 'boom'\n"
              "Cause: null pointer dereference\n"
              "\n"
              "backtrace:\n"
              "      #00 pc 0000000000001a2b  /system/lib64/libc.so (abort)\n"
              "      #01 pc 0000000000002b3c  /data/app/lib/arm64/libfoo.so (bar+12) (BuildId: "
              "abc123)\n"
              "      #02 pc 0000000000003c4d  <unknown>\n"
              "\n"
              "? (tid 4300):\n"
              "      #00 pc 0000000000000010  /system/lib64/libc.so (read+4)\n");
    // Frame 0 lies under /system/, so the summary takes the first frame outside it.
    EXPECT_EQ(info.topFrameSummary(), "libfoo.so (bar+12)");
    EXPECT_EQ(info.topFrame()->buildId, "abc123");
}

TEST(TombstoneReaderTest, DamagedInputKeepsWhatDecodedAndNamesTheDamage) {
    const QByteArray whole = test::sampleTombstone();
    // Cut inside the last thread entry (the crashing thread's): the other thread stays.
    const TombstoneInfo cut = decodeTombstone(QByteArrayView(whole).first(whole.size() - 5));
    ASSERT_EQ(cut.threads.size(), 1u);
    EXPECT_EQ(cut.threads[0].first, 4300);
    EXPECT_TRUE(cut.toDebuggerdText().endsWith(
        "\n(partial decode: tombstone: length-delimited field overruns buffer)\n"));
    // The process fields still name tid 4242, but its thread entry is lost, so the report says
    // that there is no backtrace.
    EXPECT_TRUE(cut.toDebuggerdText().contains("      (no backtrace)\n"));

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // 0x30 is the key of field 6 as a varint, and 0xff promises another byte that doesn't come.
    // 0x0b is field 1 with wire type 3. 0x28 starts field 5 with eleven varint bytes, where 64
    // bits need ten at most. 0x09 is field 1 with wire type 1, which needs eight bytes and finds
    // two.
    const Case cases[] = {
        {"cut inside a varint", ProtoWriter().varint(5, 4200).rawBytes("\x30\xff").data(),
         "tombstone: ran out of bytes"},
        {"wire type 3", ProtoWriter().varint(5, 7).rawBytes("\x0b").data(),
         "tombstone: unsupported wire type 3"},
        {"an 11-byte varint", QByteArray("\x28") + QByteArray(10, '\xff') + QByteArray("\x01"),
         "tombstone: varint too long"},
        {"a fixed64 past the end", QByteArray("\x09\x01\x02"), "tombstone: skip overruns buffer"},
    };
    for (const Case& c : cases) {
        const TombstoneInfo info = decodeTombstone(c.bytes);
        EXPECT_EQ(info.decodeError, QString(c.error)) << c.name;
    }
    EXPECT_EQ(decodeTombstone(ProtoWriter().varint(5, 7).rawBytes("\x0b").data()).pid, 7)
        << "fields before the damage are kept";
    EXPECT_EQ(decodeTombstone(QByteArray()), TombstoneInfo{}) << "empty input is the defaults";
}

TEST(TombstoneReaderTest, TopFramesSignalsAndOtherThreadsFollowTheirRules) {
    ProtoWriter allSystem;
    allSystem.varint(6, 9).message(
        16, threadEntry(9, "main", {frame(0xa0, "/system/lib/libc.so", "raise", 0),
                                    frame(0xb0, "/apex/com.android.runtime/libart.so")}));
    const TombstoneInfo system = decodeTombstone(allSystem.data());
    // The frame under /apex/ is passed over as well; otherwise it would be the summary.
    EXPECT_EQ(system.topFrameSummary(), "libc.so (raise+0)")
        << "the first frame when all lie under /system/; the summary writes +0";
    EXPECT_TRUE(system.toDebuggerdText().contains("/system/lib/libc.so (raise)\n"));
    EXPECT_FALSE(system.toDebuggerdText().contains("signal "));

    ProtoWriter noFault;
    noFault.varint(6, 1)
        .message(10, ProtoWriter().varint(1, 6).text(2, "SIGABRT").varint(3, -6 & 0xff))
        .message(16, threadEntry(1, "main", {frame(0xfff, "")}));
    QList<ProtoWriter> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << frame(i, "/data/libx.so");
    noFault.message(16, threadEntry(2, "worker", twenty));
    const TombstoneInfo info = decodeTombstone(noFault.data());
    const QString text = info.toDebuggerdText();
    EXPECT_TRUE(text.contains(", fault addr --------\n"));
    // Without a file or function name the summary falls back to the program counter.
    EXPECT_EQ(info.topFrameSummary(), "?+0xfff");
    EXPECT_EQ(text.count("main"), 1) << "the crashing thread is not repeated";
    EXPECT_TRUE(text.contains("      #07 pc 0000000000000007  /data/libx.so\n"));
    EXPECT_FALSE(text.contains("#08")) << "other threads show 8 frames";

    // The top bit is set, so a signed conversion would show up here as a minus sign.
    EXPECT_EQ(paddedHex(0xffffffff00000001ull), "ffffffff00000001");
    // Removing the leading zeros must leave one digit.
    EXPECT_EQ(strippedHex(0), "0");
}

} // namespace
} // namespace kestro
