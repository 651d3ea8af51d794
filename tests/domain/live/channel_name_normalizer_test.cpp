#include <QString>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "domain/live/channel_name_normalizer.h"

using namespace kestro;

namespace {

struct KeyCase {
    const char* why;
    QString name;
    QString key;
};

const std::vector<KeyCase>& keyCases() {
    static const std::vector<KeyCase> cases{
        {"separators removed, plain descriptor after the number", QStringLiteral("CCTV-1 综合"),
         QStringLiteral("CCTV1")},
        {"quality marker stripped", QStringLiteral("CCTV1 HD"), QStringLiteral("CCTV1")},
        {"upper-cased, leading zero dropped", QStringLiteral("cctv-01"), QStringLiteral("CCTV1")},
        {"half-width folding", QStringLiteral("ＣＣＴＶ－１"), QStringLiteral("CCTV1")},
        {"droppable bracket, plus kept", QStringLiteral("CCTV5+ 体育赛事 [1080p]"),
         QStringLiteral("CCTV5+")},
        {"region mark blocks the CCTV rule", QStringLiteral("CCTV-4 欧洲"),
         QStringLiteral("CCTV4欧洲")},
        {"a bracket that is not droppable remains and blocks the CCTV rule",
         QStringLiteral("CCTV-1 (北京)"), QStringLiteral("CCTV1(北京)")},
        {"bracket holding a quality marker is dropped", QStringLiteral("CCTV-1 (备用)"),
         QStringLiteral("CCTV1")},
        {"droppable bracket", QStringLiteral("CCTV-1 [GEO-BLOCKED]"), QStringLiteral("CCTV1")},
        {"K after the digits blocks the CCTV rule", QStringLiteral("CCTV-4K 超高清"),
         QStringLiteral("CCTV4K")},
        {"quality marker stripped after CJK", QStringLiteral("湖南卫视 高清"),
         QStringLiteral("湖南卫视")},
        {"a marker is never removed when nothing would remain", QStringLiteral("HD"),
         QStringLiteral("HD")},
    };
    return cases;
}

} // namespace

TEST(ChannelNameNormalizerTest, KeysOfTheExampleNames) {
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ChannelNameNormalizer::key(c.name), c.key) << c.name.toStdString();
    }
}

// The rules that the example names leave unexercised: brackets stacked at the end, a bracket
// that would leave nothing, markers stripped again after the separators go, the ideographic
// space, a three-digit number.
TEST(ChannelNameNormalizerTest, StackedBracketsMarkersAndEdges) {
    const KeyCase cases[] = {
        {"blank name", QStringLiteral(" \t "), QString()},
        {"ideographic space only", QString(QChar(0x3000)), QString()},
        {"two droppable brackets of two kinds", QStringLiteral("CCTV-2 财经【HD】 (720p)"),
         QStringLiteral("CCTV2")},
        {"a lone droppable bracket stays", QStringLiteral("[HD]"), QStringLiteral("[HD]")},
        {"a droppable bracket under a plain one stays", QStringLiteral("ABC [4K] (x)"),
         QStringLiteral("ABC[4K](X)")},
        {"markers stack", QStringLiteral("翡翠台 高清 HD"), QStringLiteral("翡翠台")},
        {"a marker freed by the separators", QStringLiteral("凤凰-HD."), QStringLiteral("凤凰")},
        {"a three-digit number is no CCTV number", QStringLiteral("CCTV-123"),
         QStringLiteral("CCTV123")},
        {"the number zero keeps its digit", QStringLiteral("CCTV 00"), QStringLiteral("CCTV0")},
        {"a Latin descriptor keeps the text", QStringLiteral("CCTV-5 Sports"),
         QStringLiteral("CCTV5SPORTS")},
        {"full-width brackets and digits", QStringLiteral("ＣＣＴＶ１３（１０８０Ｐ）"),
         QStringLiteral("CCTV13")},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ChannelNameNormalizer::key(c.name), c.key) << c.name.toStdString();
    }
}

// The programme guide computes keys on its worker while aggregation runs on the UI thread.
TEST(ChannelNameNormalizerTest, ConcurrentCallsAgree) {
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &mismatches] {
            for (int round = 0; round < 500; ++round)
                for (const KeyCase& c : keyCases())
                    if (ChannelNameNormalizer::key(c.name) != c.key)
                        ++mismatches[size_t(t)];
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
