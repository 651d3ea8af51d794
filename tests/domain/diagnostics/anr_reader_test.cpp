#include <gtest/gtest.h>

#include "domain/diagnostics/anr_reader.h"

namespace kestro {
namespace {

QString trace(const QStringList& mainFrames) {
    return QStringLiteral("----- pid 4200 at 2026-06-10 14:03:07 -----\n"
                          "\"Signal Catcher\" daemon prio=10 tid=2 Runnable\n"
                          "  native: #00 pc 000000000001 /data/app/lib/libcatch.so (catch+1)\n"
                          "\n"
                          "\"main\" prio=5 tid=1 Native\n"
                          "  | group=\"main\" sCount=1\n") +
           mainFrames.join(u'\n') +
           QStringLiteral("\n\"RenderThread\" prio=5 tid=12 Native\n"
                          "  native: #00 pc 0000000000000abc /data/app/lib/librender.so (draw+4)\n");
}

TEST(AnrReaderTest, TheTopNativeFrameOfTheMainThread) {
    struct Case {
        const char* name;
        QStringList frames;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"system and apex frames never count",
         {"  native: #00 pc 0000000000001000 /system/lib64/libc.so (read+8)",
          "  native: #01 pc 0000000000002000 /apex/com.android.art/lib64/libart.so (run+2)"},
         std::nullopt},
        {"the first resolved app frame",
         {"  native: #00 pc 0000000000001000 /system/lib64/libc.so (read+8)",
          "  native: #01 pc 00000000000a0b0c /data/app/lib/libfoo.so (foo_main+24) (BuildId: 1)"},
         "libfoo.so (foo_main+24)"},
        {"three unresolved frames answer the first, though a later one resolves",
         {"  native: #00 pc 0000000000000f00 /data/app/lib/liba.so (BuildId: 77)",
          "  native: #01 pc 0000000000000f10 /data/app/lib/libb.so (?\?\?)",
          "  native: #02 pc 0000000000000F20 /data/app/lib/libc2.so",
          "  native: #03 pc 0000000000000f30 /data/app/lib/libd.so (resolved+1)"},
         "liba.so+0xf00"},
        {"an unresolved frame alone is the answer at the end",
         {"  native: #00 pc 00000000000000AB /data/app/lib/liba.so"}, "liba.so+0xab"},
        {"base.apk takes its second group",
         {"  native: #00 pc 0000000000123456 /data/app/base.apk (offset 0x1000) (app_main+24)"},
         "base.apk!app_main+24"},
        {"base.apk with only the offset group writes its pc",
         {"  native: #00 pc 0000000000123456 /data/app/base.apk (offset 0x1000)",
          "  native: #01 pc 0000000000000001 /data/app/lib/libz.so (z+1)"},
         "libz.so (z+1)"},
        {"no native frames", {"  at com.example.Main.run(Main.java:12)"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anrTopNativeFrame(trace(c.frames)), c.label) << c.name;

    // The unresolved base.apk frame still gives the first label when nothing resolves later.
    EXPECT_EQ(anrTopNativeFrame(trace(
                  {"  native: #00 pc 0000000000123456 /data/app/base.apk (offset 0x1000)"})),
              "base.apk!123456");
}

TEST(AnrReaderTest, TheMainThreadSummaryEndsAtABlankLineOrTheNextThread) {
    QStringList frames;
    for (int i = 0; i < 20; ++i)
        frames << QStringLiteral("  at Frame%1").arg(i);
    const std::optional<QString> summary = summarizeAnrMainThread(trace(frames));
    ASSERT_TRUE(summary);
    const QStringList lines = summary->split(u'\n');
    EXPECT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.first(), "\"main\" prio=5 tid=1 Native");
    EXPECT_EQ(lines.last(), "  at Frame12");

    EXPECT_EQ(summarizeAnrMainThread(trace({"  at A", "   ", "  at B"})),
              "\"main\" prio=5 tid=1 Native\n  | group=\"main\" sCount=1\n  at A");
    EXPECT_EQ(summarizeAnrMainThread("\"Signal Catcher\" prio=10 tid=2\n  at x"), std::nullopt);
    EXPECT_EQ(summarizeAnrMainThread(QString()), std::nullopt);
}

} // namespace
} // namespace kestro
