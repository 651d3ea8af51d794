#include "domain/live/channel_name_normalizer.h"

#include <QStringView>
#include <array>

namespace kestro {
// Named as well, since a unity build batches this file with others of like helpers.
namespace channel_key {
namespace {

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
bool isSeparator(QChar c) {
    return c.isSpace() || c == u'-' || c == u'_' || c == QChar(0x00B7) || c == QChar(0x30FB) ||
           c == u'.';
}

// Full-width ASCII forms and the ideographic space to their half-width forms.
QString toHalfWidth(const QString& text) {
    QString out = text;
    QChar* data = nullptr;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        if ((c >= 0xFF01 && c <= 0xFF5E) || c == 0x3000) {
            if (!data)
                data = out.data();
            data[i] = c == 0x3000 ? QChar(u' ') : QChar(char16_t(c - 0xFEE0));
        }
    }
    return out;
}

QStringView trimmedEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.first(end);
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
        if (text == marker)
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
        if (content == word)
            return true;
    return false;
}

QStringView stripDroppableBrackets(QStringView text) {
    text = text.trimmed();
    for (;;) {
        const TrailingBracket bracket = trailingBracket(text);
        if (bracket.open < 0)
            return text;
        const QStringView content = bracket.content.trimmed();
        if (!isDroppableContent(content) && !isQualityMarker(content))
            return text;
        const QStringView rest = text.first(bracket.open).trimmed();
        if (rest.isEmpty())
            return text;
        text = rest;
    }
}

QStringView stripQualityMarkers(QStringView text) {
    bool removed = true;
    while (removed) {
        removed = false;
        for (QStringView marker : qualityMarkers) {
            if (marker.size() >= text.size() || !text.endsWith(marker))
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

QString withoutSeparators(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isSeparator(c))
            out.append(c);
    return out;
}

// "CCTV" and its number (and "+") when the rest of `text` is a plain descriptor; empty else.
QString cctvKey(QStringView text) {
    if (!text.startsWith(u"CCTV"))
        return {};
    qsizetype at = 4;
    while (at < text.size() && at < 6 && isAsciiDigit(text.at(at)))
        ++at;
    if (at == 4)
        return {};
    const QStringView number = text.sliced(4, at - 4);
    const bool plus = at < text.size() && text.at(at) == u'+';
    if (plus)
        ++at;
    if (at < text.size() && text.at(at) == u'K')
        return {};
    for (QChar c : text.sliced(at))
        if (isAsciiUpperOrDigit(c) || isRegionMark(c))
            return {};
    qsizetype firstSignificant = 0;
    while (firstSignificant < number.size() - 1 && number.at(firstSignificant) == u'0')
        ++firstSignificant;
    QString key = QStringLiteral("CCTV");
    key.append(number.sliced(firstSignificant));
    if (plus)
        key.append(u'+');
    return key;
}

} // namespace
} // namespace channel_key

QString ChannelNameNormalizer::key(const QString& name) {
    const QString upper = channel_key::toHalfWidth(name).trimmed().toUpper();
    if (upper.isEmpty())
        return {};
    const QStringView stripped =
        channel_key::stripQualityMarkers(channel_key::stripDroppableBrackets(upper));
    const bool endsWithBracket = channel_key::trailingBracket(stripped).open >= 0;
    const QString joined = channel_key::withoutSeparators(stripped);
    const QStringView text = channel_key::stripQualityMarkers(joined);
    if (!endsWithBracket) {
        QString cctv = channel_key::cctvKey(text);
        if (!cctv.isEmpty())
            return cctv;
    }
    return text.size() == joined.size() ? joined : text.toString();
}

} // namespace kestro
