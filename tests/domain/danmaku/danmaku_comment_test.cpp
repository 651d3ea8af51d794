/*
 * Checks how a comment record is read from comma-separated attribute text, how its mode code
 * becomes a display mode, and how records compare, hash and print. The parsing tests pass text
 * through fromDandanPlay and compare the fields with fixed values or with what Qt's own number
 * reading gives. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>

#include "domain/danmaku/danmaku_comment.h"
#include "support/qstring_printing.h"

namespace kestro {
namespace {

// One row of the table below: the attribute text and the three fields expected from it. The text
// is also printed when a check fails, to tell the rows apart.
struct AttributeCase {
    const char* p;
    double time;
    int mode;
    int color;
};

TEST(DanmakuCommentTest, ReadsTheAttributeTextPartByPart) {
    // Each part falls back on its own when it is missing or unreadable: time to 0, mode to 1,
    // color to 0xFFFFFF. In "3,4.5,12" the mode is no integer and becomes 1, yet time 3 and color
    // 12 are kept.
    const AttributeCase cases[] = {
        {"12.5,5,16711680,x", 12.5, 5, 16711680},
        {"7.25", 7.25, 1, 0xFFFFFF},
        {"a,b,c", 0, 1, 0xFFFFFF},
        {"", 0, 1, 0xFFFFFF},
        {"3,4", 3, 4, 0xFFFFFF},
        {"3,4.5,12", 3, 1, 12},
        // Non-finite times read as 0: NaN has no order and infinity no JSON form.
        {"nan,5,1", 0, 5, 1},
        {"inf,4,2", 0, 4, 2},
        {"-inf", 0, 1, 0xFFFFFF},
        {"1e999", 0, 1, 0xFFFFFF},
        {"0,1,16777215,0", 0, 1, 0xFFFFFF},
    };
    for (const AttributeCase& c : cases) {
        const DanmakuComment comment = DanmakuComment::fromDandanPlay(
            QString::fromLatin1(c.p), QStringLiteral("hi"), QStringLiteral("s1"));
        EXPECT_EQ(comment.time, c.time) << c.p;
        EXPECT_EQ(comment.mode, c.mode) << c.p;
        EXPECT_EQ(comment.color, c.color) << c.p;
        EXPECT_EQ(comment.content, QStringLiteral("hi"));
        EXPECT_EQ(comment.serverId, QStringLiteral("s1"));
    }
}

TEST(DanmakuCommentTest, ReadsPlainNumbersAsQtReadsThem) {
    // Plain decimals take a quicker way than Qt's locale reading: the values must not differ.
    for (const char* number :
         {"0.1", "123456.789012345678901234", "-0", "-12.5", "007", "2147483647", "-2147483648",
          "2147483648", "9999999999", "0.30000000000000004", "1.", ".5", "+3", " 4", "5 ",
          "12345678901234567890123456789012.5", "1e3"}) {
        // The same text fills all three positions, so one number is tried both as a double and as
        // an int.
        const QString text = QString::fromLatin1(number);
        const DanmakuComment comment = DanmakuComment::fromDandanPlay(
            text + QLatin1Char(',') + text + QLatin1Char(',') + text, QStringLiteral("x"),
            QStringLiteral("s"));
        bool ok = false;
        const double time = text.toDouble(&ok);
        EXPECT_EQ(comment.time, ok && std::isfinite(time) ? time : 0.0) << number;
        // ok is overwritten here, so the time check has to come first. "2147483648" is one above
        // the int range: it is kept as a time, while mode becomes 1 and color 0xFFFFFF.
        const int code = text.toInt(&ok);
        EXPECT_EQ(comment.mode, ok ? code : 1) << number;
        EXPECT_EQ(comment.color, ok ? code : 0xFFFFFF) << number;
    }
}

TEST(DanmakuCommentTest, MapsModeCodesToDisplayModes) {
    // Codes 4 and 5 are the special ones; the other codes tried, a negative one included, scroll.
    const std::pair<int, DanmakuMode> cases[] = {
        {1, DanmakuMode::scroll}, {2, DanmakuMode::scroll}, {3, DanmakuMode::scroll},
        {4, DanmakuMode::bottom}, {5, DanmakuMode::top},    {6, DanmakuMode::scroll},
        {7, DanmakuMode::scroll}, {-5, DanmakuMode::scroll}};
    for (const auto& [code, mode] : cases) {
        DanmakuComment comment;
        comment.mode = code;
        EXPECT_EQ(comment.displayMode(), mode) << code;
    }
    // The way back gives one code per display mode, so it is no full inverse: code 6 scrolls, and
    // scroll gives 1.
    EXPECT_EQ(modeCode(DanmakuMode::scroll), 1);
    EXPECT_EQ(modeCode(DanmakuMode::bottom), 4);
    EXPECT_EQ(modeCode(DanmakuMode::top), 5);
    EXPECT_EQ(toString(DanmakuMode::top), QStringLiteral("DanmakuMode.top"));
}

TEST(DanmakuCommentTest, EqualityHashAndForms) {
    const DanmakuComment a{12.5, 5, 16711680, QStringLiteral("弹幕"), QStringLiteral("s1")};
    DanmakuComment b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A difference in the server id alone makes two comments unequal.
    b.serverId = QStringLiteral("s2");
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<DanmakuComment>({a, a, b}).size(), 2);

    EXPECT_EQ(a.toString(), QStringLiteral("DanmakuComment(time: 12.5, mode: 5, color: 16711680, "
                                           "content: 弹幕, serverId: s1)"));
    // Comparing the dumped text pins the key order as well as the values.
    EXPECT_EQ(a.toJson().dump(),
              R"({"time":12.5,"mode":5,"color":16711680,"content":"弹幕","serverId":"s1"})");
}

} // namespace
} // namespace kestro
