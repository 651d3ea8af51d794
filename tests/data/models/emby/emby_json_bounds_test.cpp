#include <QFile>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>

#include "data/models/emby/emby_json.h"
#include "support/media_server_answers.h"

using namespace kestro;

namespace {

using BoundsJson = nlohmann::ordered_json;

std::optional<BoundsJson> readAnswer(const std::string& text) {
    return parseEmbyJson(text.data(), text.data() + text.size(), "The answer to /Items");
}

// The message of the format error the answer is refused with, or empty when it is read.
QString refusalOf(const std::string& text) {
    try {
        EXPECT_TRUE(readAnswer(text).has_value());
        return {};
    } catch (const MediaServerFormatError& refused) {
        return refused.message();
    }
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The least CPU time of three reads, which a busy machine stretches least.
double readSeconds(const std::string& text) {
    double least = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = threadCpuSeconds();
        const auto tree = readAnswer(text);
        least = std::min(least, threadCpuSeconds() - start);
        EXPECT_TRUE(tree.has_value());
    }
    return least;
}

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// How far the process's resident memory rose above where it stood while `work` ran: the
// heap's free pages are handed back first and the peak is reset, so only what `work` touched
// counts.
template <typename Work> long peakGrowthBytes(Work&& work) {
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const long before = statusKb("VmRSS:");
    work();
    return (statusKb("VmHWM:") - before) * 1024;
}

std::string nested(int levels, const char* open, const char* inner, const char* close) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

} // namespace

TEST(EmbyJsonBoundsTest, AWideObjectIsReadInTimeLinearInItsSize) {
    // 200k keys, with some given twice: first place, last value.
    std::string wide = "{";
    for (int n = 0; n < 200'000; ++n)
        wide += "\"k" + std::to_string(n) + "\": " + std::to_string(n) + ", ";
    for (int n = 0; n < 200'000; n += 1000)
        wide += "\"k" + std::to_string(n) + "\": \"again\", ";
    wide += "\"last\": true}";
    const auto tree = readAnswer(wide);
    ASSERT_TRUE(tree.has_value());
    const auto members = tree->get_ref<const BoundsJson::object_t&>().begin();
    ASSERT_EQ(tree->size(), 200'001u);
    EXPECT_EQ(members[0].first, "k0");
    EXPECT_EQ(members[0].second, "again");
    EXPECT_EQ(members[1].second, 1);
    EXPECT_EQ(members[1000].second, "again");
    EXPECT_EQ(members[199'999].first, "k199999");
    EXPECT_EQ(members[200'000].first, "last");

    // Four times the keys take about four times as long; a search of the keys so far for each
    // key would take sixteen.
    const double oneMb = readSeconds(test::wideObjectAnswer(1 << 20));
    const double fourMb = readSeconds(test::wideObjectAnswer(4 << 20));
    EXPECT_LT(fourMb / oneMb, 8.0) << "1 MB: " << oneMb << " s, 4 MB: " << fourMb << " s";
}

TEST(EmbyJsonBoundsTest, SixtyFourLevelsAreReadAndSixtyFiveRefused) {
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const std::vector<Case> cases{
        {"64 arrays", nested(64, "[", "1", "]"), true},
        {"64 objects", nested(63, R"({"A": )", "{}", "}"), true},
        {"64 mixed", nested(32, R"([{"A": )", "null", "}]"), true},
        {"65 arrays", nested(65, "[", "", "]"), false},
        {"65 objects", nested(64, R"({"A": )", "{}", "}"), false},
        {"65 mixed", nested(32, R"({"A": [)", "{}", "]}"), false},
        {"a megabyte of opening brackets", std::string(1 << 20, '['), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = refusalOf(c.text);
        if (c.read) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        } else {
            EXPECT_EQ(refusal, "The answer to /Items nests deeper than 64 levels");
        }
    }
}

TEST(EmbyJsonBoundsTest, AnAnswerAndItsTreeTakeAtMostEightTimesItsSize) {
    // 3.5 M tiny items in 40 MB would take 35 times that as a tree: refused on the way, below
    // the bound.
    std::string thousand;
    for (int n = 0; n < 1000; ++n)
        thousand += R"({"Id": 123},)";
    std::string tiny = R"({"Items": [)";
    for (int n = 0; n < 3500; ++n)
        tiny += thousand;
    tiny += "{}]}";
    ASSERT_GT(tiny.size(), 38u << 20);
    QString refusal;
    const long tinyGrowth = peakGrowthBytes([&] { refusal = refusalOf(tiny); });
    EXPECT_EQ(refusal, "The answer to /Items would take more than 6 times its size in memory");
    EXPECT_GE(tinyGrowth, 0);
    EXPECT_LT(tiny.size() + tinyGrowth, 8 * tiny.size()) << tinyGrowth / (1 << 20) << " MB";

    // Ordinary items are read, within the same bound.
    const std::string ordinary = test::ordinaryItemsAnswer(10 << 20);
    std::optional<BoundsJson> tree;
    const long ordinaryGrowth = peakGrowthBytes([&] { tree = readAnswer(ordinary); });
    ASSERT_TRUE(tree.has_value());
    EXPECT_GT(tree->at("Items").size(), 9'000u);
    EXPECT_GE(ordinaryGrowth, 0);
    EXPECT_LT(ordinary.size() + ordinaryGrowth, 8 * ordinary.size())
        << ordinaryGrowth / (1 << 20) << " MB";
}
