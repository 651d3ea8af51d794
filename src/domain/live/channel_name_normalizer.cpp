#include "domain/live/channel_name_normalizer.h"

#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>
#include <array>

namespace kestro {
// Named as well, since a unity build batches this file with others of like helpers.
namespace channel_key {
namespace {

// The key is worked out in one buffer on the stack, so that a call allocates only the key it
// returns: a playlist keys every entry, and the guide every listed name again.
using KeyBuffer = QVarLengthArray<char16_t, 128>;

// Tried in this order, so "FHD" goes before the "HD" it ends with.
const std::array<QStringView, 16> qualityMarkers{
    u"FHD",  u"UHD",  u"HD",   u"SD",   u"超高清", u"全高清", u"高清", u"超清",
    u"标清", u"標清", u"蓝光", u"藍光", u"备用",   u"備用",   u"IPV6", u"IPV4"};

const std::array<QStringView, 9> droppableWords{u"4K",  u"8K",  u"2K",          u"HD",      u"SD",
                                                u"FHD", u"UHD", u"GEO-BLOCKED", u"NOT 24/7"};

struct BracketKind {
    QChar open;
    QChar close;
};
const std::array<BracketKind, 4> bracketKinds{
    {{u'[', u']'}, {u'(', u')'}, {QChar(0xFF08), QChar(0xFF09)}, {QChar(0x3010), QChar(0x3011)}}};

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiUpperOrDigit(QChar c) {
    return isAsciiDigit(c) || (c >= u'A' && c <= u'Z');
}
bool isRegionMark(QChar c) {
    return c == QChar(0x6B27) || c == QChar(0x7F8E) || c == QChar(0x4E9A);
}
// QChar::isSpace without its table look-up for the ideographs: no white space comes after U+3000.
bool isSpaceUnit(QChar c) {
    return c.unicode() < 0x3001 && c.isSpace();
}
bool isSeparator(QChar c) {
    return isSpaceUnit(c) || c == u'-' || c == u'_' || c == QChar(0x00B7) || c == QChar(0x30FB) ||
           c == u'.';
}

// Code units no upper-casing changes: general punctuation, the CJK symbols, kana and
// ideographs, Hangul syllables and the half-width and full-width forms left after folding.
bool isCaseless(char16_t c) {
    return (c >= 0x2000 && c < 0x2070) || (c >= 0x3000 && c < 0xA000) ||
           (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xFF5F && c < 0xFFF0);
}

// Full-width ASCII forms and the ideographic space to their half-width forms.
char16_t halfWidth(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        return char16_t(c - 0xFEE0);
    return c == 0x3000 ? u' ' : c;
}

// Half-width folding and upper-casing in one copy. ASCII, Latin-1 and caseless units are
// upper-cased here; a text holding any other unit (one that may upper-case to two, like "ß", or
// half of a surrogate pair) goes whole through QString::toUpper, so every result is its result.
void foldUpper(QStringView name, KeyBuffer& out) {
    out.resize(name.size());
    char16_t* data = out.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = halfWidth(name.at(i).unicode());
        if (c < 0x80) {
            data[i] = c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
        } else if (c < 0x100 && c != 0xDF) {
            data[i] = char16_t(QChar::toUpper(char32_t(c)));
        } else if (isCaseless(c)) {
            data[i] = c;
        } else {
            QString folded = name.toString();
            for (QChar& unit : folded)
                unit = QChar(halfWidth(unit.unicode()));
            // Trimmed first: QString::toUpper reads a lone surrogate before a space as U+FFFD.
            const QString upper = std::move(folded).trimmed().toUpper();
            out.resize(upper.size());
            std::copy(upper.utf16(), upper.utf16() + upper.size(), out.data());
            return;
        }
    }
}

bool endsWithUnits(QStringView text, QStringView tail) {
    return tail.size() <= text.size() &&
           std::equal(tail.begin(), tail.end(), text.end() - tail.size());
}

QStringView trimmedEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && isSpaceUnit(text.at(end - 1)))
        --end;
    return text.first(end);
}
QStringView trimmed(QStringView text) {
    text = trimmedEnd(text);
    qsizetype start = 0;
    while (start < text.size() && isSpaceUnit(text.at(start)))
        ++start;
    return text.sliced(start);
}

bool sameUnits(QStringView a, QStringView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// A bracketed part at the very end of `text` (white space after it allowed): where its opening
// bracket is and its content, or open < 0 when there is none.
struct TrailingBracket {
    qsizetype open = -1;
    QStringView content;
};
TrailingBracket trailingBracket(QStringView text) {
    const QStringView body = trimmedEnd(text);
    if (body.isEmpty())
        return {};
    const QChar last = body.back();
    for (const BracketKind& kind : bracketKinds) {
        if (last != kind.close)
            continue;
        // The content holds no closing bracket of its kind, so the opening bracket is the
        // first one after the previous closing bracket.
        qsizetype open = -1;
        for (qsizetype i = body.size() - 2; i >= 0 && body.at(i) != kind.close; --i)
            if (body.at(i) == kind.open)
                open = i;
        if (open < 0)
            return {};
        return {open, body.sliced(open + 1, body.size() - open - 2)};
    }
    return {};
}

bool isQualityMarker(QStringView text) {
    for (QStringView marker : qualityMarkers)
        if (sameUnits(text, marker))
            return true;
    return false;
}

bool isDroppableContent(QStringView content) {
    const qsizetype digits = content.size() - 1;
    if (digits >= 2 && digits <= 4 && (content.back() == u'P' || content.back() == u'I')) {
        bool allDigits = true;
        for (qsizetype i = 0; i < digits; ++i)
            allDigits = allDigits && isAsciiDigit(content.at(i));
        if (allDigits)
            return true;
    }
    for (QStringView word : droppableWords)
        if (sameUnits(content, word))
            return true;
    return false;
}

// `text` comes trimmed.
QStringView stripDroppableBrackets(QStringView text) {
    for (;;) {
        const TrailingBracket bracket = trailingBracket(text);
        if (bracket.open < 0)
            return text;
        const QStringView content = trimmed(bracket.content);
        if (!isDroppableContent(content) && !isQualityMarker(content))
            return text;
        const QStringView rest = trimmed(text.first(bracket.open));
        if (rest.isEmpty())
            return text;
        text = rest;
    }
}

// Whether a quality marker may end `text`: every marker ends in one of these.
bool mayEndInMarker(QStringView text) {
    if (text.isEmpty())
        return false;
    const char16_t last = text.back().unicode();
    return last == u'D' || last == u'清' || last == u'光' || last == u'用' || last == u'6' ||
           last == u'4';
}

QStringView stripQualityMarkers(QStringView text) {
    bool removed = true;
    while (removed && mayEndInMarker(text)) {
        removed = false;
        for (QStringView marker : qualityMarkers) {
            if (marker.size() >= text.size() || !endsWithUnits(text, marker))
                continue;
            const QStringView rest = trimmedEnd(text.first(text.size() - marker.size()));
            if (rest.isEmpty())
                continue;
            text = rest;
            removed = true;
            break;
        }
    }
    return text;
}

// Moves `text`, a part of `buffer`, to the buffer's start without its separators, and answers
// the shortened text.
QStringView withoutSeparators(QStringView text, KeyBuffer& buffer) {
    char16_t* out = buffer.data();
    for (QChar c : text)
        if (!isSeparator(c))
            *out++ = c.unicode();
    return QStringView(buffer.data(), out - buffer.data());
}

// Where the CCTV rule applies to `text`: the length of the "CCTV" and its number (and "+") when
// the rest is a plain descriptor, with the number's leading zeros to skip; a length of 0 else.
struct CctvMatch {
    qsizetype zeros = 0;
    qsizetype length = 0;
};
CctvMatch cctvMatch(QStringView text) {
    if (text.size() < 5 || !sameUnits(text.first(4), u"CCTV"))
        return {};
    qsizetype at = 4;
    while (at < text.size() && at < 6 && isAsciiDigit(text.at(at)))
        ++at;
    if (at == 4)
        return {};
    qsizetype zeros = 0;
    while (4 + zeros < at - 1 && text.at(4 + zeros) == u'0')
        ++zeros;
    if (at < text.size() && text.at(at) == u'+')
        ++at;
    if (at < text.size() && text.at(at) == u'K')
        return {};
    for (QChar c : text.sliced(at))
        if (isAsciiUpperOrDigit(c) || isRegionMark(c))
            return {};
    return {zeros, at};
}

QString toQString(QStringView text) {
    return QString(text.data(), text.size());
}

} // namespace
} // namespace channel_key

QString ChannelNameNormalizer::key(const QString& name) {
    using namespace channel_key;
    KeyBuffer buffer;
    foldUpper(name, buffer);
    const QStringView upper = trimmed(QStringView(buffer.data(), buffer.size()));
    if (upper.isEmpty())
        return {};
    const QStringView stripped = stripQualityMarkers(stripDroppableBrackets(upper));
    const bool endsWithBracket = trailingBracket(stripped).open >= 0;
    const QStringView text = stripQualityMarkers(withoutSeparators(stripped, buffer));
    if (!endsWithBracket) {
        const CctvMatch cctv = cctvMatch(text);
        if (cctv.length > 0) {
            // "CCTV" stays where it is; the number moves over its leading zeros.
            char16_t* data = buffer.data();
            std::copy(data + 4 + cctv.zeros, data + cctv.length, data + 4);
            return toQString(QStringView(data, cctv.length - cctv.zeros));
        }
    }
    return toQString(text);
}

} // namespace kestro
