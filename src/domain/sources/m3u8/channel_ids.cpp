#include "domain/sources/m3u8/channel_ids.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "domain/sources/m3u8/m3u8_playlist.h"

namespace kestro {

namespace {

// One 32-bit word per lane; the compiler maps it onto the target's vector registers.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391,
};
constexpr int kShifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
    14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};
constexpr std::uint32_t kStart[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// One MD5 block in every lane of each group. Unrolled whole, so that each step's word,
// constant and shift are fixed; the groups' chains are independent and run interleaved.
template <int Groups>
[[gnu::always_inline]] inline void compress(Lanes (&state)[Groups][4],
                                            const Lanes (&words)[Groups][16]) {
    Lanes a[Groups], b[Groups], c[Groups], d[Groups];
    for (int g = 0; g < Groups; ++g) {
        a[g] = state[g][0];
        b[g] = state[g][1];
        c[g] = state[g][2];
        d[g] = state[g][3];
    }
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        int word;
        if (i < 16)
            word = i;
        else if (i < 32)
            word = (5 * i + 1) % 16;
        else if (i < 48)
            word = (3 * i + 5) % 16;
        else
            word = (7 * i) % 16;
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            Lanes f;
            if (i < 16)
                f = (b[g] & c[g]) | (~b[g] & d[g]);
            else if (i < 32)
                f = (d[g] & b[g]) | (~d[g] & c[g]);
            else if (i < 48)
                f = b[g] ^ c[g] ^ d[g];
            else
                f = c[g] ^ (b[g] | ~d[g]);
            const Lanes sum = a[g] + f + kSines[i] + words[g][word];
            a[g] = d[g];
            d[g] = c[g];
            c[g] = b[g];
            b[g] = b[g] + ((sum << kShifts[i]) | (sum >> (32 - kShifts[i])));
        }
    }
    for (int g = 0; g < Groups; ++g) {
        state[g][0] += a[g];
        state[g][1] += b[g];
        state[g][2] += c[g];
        state[g][3] += d[g];
    }
}

// The 16 words of one block of each lane's message, each word across the lanes: MD5 reads
// its words low byte first.
void gatherWords(const char* const (&rows)[4], Lanes (&words)[16]) {
#if defined(__SSE2__)
    // x86 is little-endian: a 4x4 transpose of each 16 bytes of the four rows.
    for (int group = 0; group < 4; ++group) {
        __m128i row[4];
        for (int lane = 0; lane < 4; ++lane)
            row[lane] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[lane] + 16 * group));
        const __m128i low01 = _mm_unpacklo_epi32(row[0], row[1]);
        const __m128i low23 = _mm_unpacklo_epi32(row[2], row[3]);
        const __m128i high01 = _mm_unpackhi_epi32(row[0], row[1]);
        const __m128i high23 = _mm_unpackhi_epi32(row[2], row[3]);
        words[4 * group] = std::bit_cast<Lanes>(_mm_unpacklo_epi64(low01, low23));
        words[4 * group + 1] = std::bit_cast<Lanes>(_mm_unpackhi_epi64(low01, low23));
        words[4 * group + 2] = std::bit_cast<Lanes>(_mm_unpacklo_epi64(high01, high23));
        words[4 * group + 3] = std::bit_cast<Lanes>(_mm_unpackhi_epi64(high01, high23));
    }
#else
    for (int lane = 0; lane < 4; ++lane) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(rows[lane]);
        for (int w = 0; w < 16; ++w, bytes += 4) {
            words[w][lane] = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        }
    }
#endif
}

// MD5's padding after the `length` bytes at `message`: a one bit, zeros up to 8 bytes short of
// a whole block, the length in bits. Answers the number of blocks.
// `message` has room for 72 bytes after them, the most the padding takes.
size_t pad(char* message, size_t length) {
    const size_t blocks = (length + 8) / 64 + 1;
    char* end = message + blocks * 64;
    // A fixed length, which the compiler writes as a few vector stores.
    std::fill_n(message + length, 72, '\0');
    message[length] = char(0x80);
    const std::uint64_t bits = std::uint64_t(length) * 8;
    for (int i = 0; i < 8; ++i)
        end[i - 8] = char((bits >> (8 * i)) & 0xFF);
    return blocks;
}

// The 16 hex digits of the 8 bytes of `bytes`, low byte first.
void writeHex(std::uint64_t bytes, char16_t* hex) {
#if defined(__SSE2__)
    const __m128i value = _mm_set_epi64x(0, static_cast<long long>(bytes));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Each byte's high digit, then its low one.
    const __m128i digits = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(value, 4), nibble),
                                             _mm_and_si128(value, nibble));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8(9)),
                                          _mm_set1_epi8('a' - '0' - 10));
    const __m128i text = _mm_add_epi8(_mm_add_epi8(digits, _mm_set1_epi8('0')), letters);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hex), _mm_unpacklo_epi8(text, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hex + 8),
                     _mm_unpackhi_epi8(text, _mm_setzero_si128()));
#else
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned byte = (bytes >> (8 * i)) & 0xFF;
        hex[2 * i] = kHex[byte >> 4];
        hex[2 * i + 1] = kHex[byte & 0x0F];
    }
#endif
}

} // namespace

void ChannelIds::add(QStringView url, char16_t* hex) {
    std::string& message = messages_[size_t(pending_)];
    // At most three bytes per UTF-16 unit (a surrogate pair makes four from two), and the
    // padding; the buffer only grows, so it is not cleared for each URL.
    const size_t room = size_t(url.size()) * 3 + 72;
    if (message.size() < room)
        message.resize(room);
    char* out = message.data();
    const char16_t* units = url.utf16();
    const qsizetype size = url.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // ASCII sixteen units at a time, while there is nothing else.
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    for (; i + 16 <= size; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
        out += 16;
    }
#endif
    for (; i < size; ++i) {
        char32_t c = units[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate is rare: Qt's own conversion says what it becomes.
            const QString id = M3u8Channel::idForUrl(url.toString());
            std::copy_n(id.utf16(), 16, hex);
            return;
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    lengths_[size_t(pending_)] = size_t(out - message.data());
    targets_[size_t(pending_)] = hex;
    if (++pending_ == kLanes)
        finish();
}

void ChannelIds::finish() {
    if (pending_ == 0)
        return;
    constexpr int kGroups = kLanes / 4;
    size_t blocks[kLanes] = {};
    size_t most = 0;
    for (int lane = 0; lane < pending_; ++lane) {
        blocks[lane] = pad(messages_[size_t(lane)].data(), lengths_[size_t(lane)]);
        most = std::max(most, blocks[lane]);
    }
    Lanes state[kGroups][4];
    for (int g = 0; g < kGroups; ++g) {
        for (int k = 0; k < 4; ++k)
            state[g][k] = Lanes{} + kStart[k];
    }
    // What a lane without a message, or past its end, reads.
    static constexpr char kNothing[64] = {};
    for (size_t block = 0; block < most; ++block) {
        Lanes words[kGroups][16];
        Lanes active[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const char* rows[4];
            for (int k = 0; k < 4; ++k) {
                const int lane = 4 * g + k;
                const bool going = lane < pending_ && block < blocks[lane];
                rows[k] = going ? messages_[size_t(lane)].data() + block * 64 : kNothing;
                active[g][k] = going ? ~0u : 0u;
            }
            gatherWords(rows, words[g]);
        }
        Lanes next[kGroups][4];
        for (int g = 0; g < kGroups; ++g) {
            for (int k = 0; k < 4; ++k)
                next[g][k] = state[g][k];
        }
        compress(next, words);
        // A lane whose message has ended keeps its digest.
        for (int g = 0; g < kGroups; ++g) {
            for (int k = 0; k < 4; ++k)
                state[g][k] = (next[g][k] & active[g]) | (state[g][k] & ~active[g]);
        }
    }
    // The id is the first 8 bytes of the digest: the first two words, low byte first.
    for (int lane = 0; lane < pending_; ++lane) {
        const Lanes(&digest)[4] = state[lane / 4];
        writeHex(digest[0][lane % 4] | std::uint64_t(digest[1][lane % 4]) << 32,
                 targets_[size_t(lane)]);
    }
    pending_ = 0;
}

} // namespace kestro
