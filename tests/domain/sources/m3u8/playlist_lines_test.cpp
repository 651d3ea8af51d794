#include <QChar>
#include <gtest/gtest.h>

#include "domain/sources/m3u8/playlist_lines.h"

using namespace kestro;

// The quick blank test answers as Qt's white space does, with the byte-order mark added, for
// every UTF-16 unit.
TEST(PlaylistLinesTest, BlankIsQtWhiteSpaceOrAByteOrderMark) {
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        SCOPED_TRACE(unsigned(c));
        EXPECT_EQ(playlist_lines::isBlank(char16_t(c)), c == 0xFEFF || QChar::isSpace(c));
    }
}
