#include <gtest/gtest.h>

#include "toolkit/text_map.h"

using namespace kestro;

namespace {

QString key(int i) {
    return QStringLiteral("Key-%1").arg(i);
}

// Sizes on both sides of the point where the map starts keeping an index of its keys: a map
// that crosses it must find, replace and compare exactly as a small one does.
TEST(TextMapTest, FindsReplacesAndComparesAtEverySize) {
    for (int size : {1, 15, 16, 17, 40}) {
        SCOPED_TRACE(size);
        TextMap map;
        for (int i = 0; i < size; ++i)
            map.insert(key(i), QString::number(i));
        // Replacing every other key keeps its first place and takes the new value.
        for (int i = 0; i < size; i += 2)
            map.insert(key(i), QStringLiteral("new"));
        ASSERT_EQ(map.size(), size);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(map.entries()[size_t(i)].first, key(i));
            EXPECT_EQ(map.value(key(i)), i % 2 ? QString::number(i) : QStringLiteral("new"));
        }
        EXPECT_EQ(map.value(key(size)), std::nullopt);

        // The same entries inserted backwards are equal, with the same hash; one value apart
        // or one key more is not.
        TextMap reversed;
        for (int i = size - 1; i >= 0; --i)
            reversed.insert(key(i), *map.value(key(i)));
        EXPECT_EQ(map, reversed);
        EXPECT_EQ(qHash(map), qHash(reversed));
        TextMap changed = reversed;
        changed.insert(key(size - 1), QStringLiteral("other"));
        EXPECT_NE(map, changed);
        TextMap larger = map;
        larger.insert(key(size), QStringLiteral("x"));
        EXPECT_NE(map, larger);
        // The copy's new key stays out of the original.
        EXPECT_EQ(map.size(), size);
        EXPECT_EQ(map.value(key(size)), std::nullopt);
    }
}

} // namespace
