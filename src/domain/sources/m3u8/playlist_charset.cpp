#include "domain/sources/m3u8/playlist_charset.h"

#include "domain/sources/m3u8/playlist_lines.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestro {

namespace {

using namespace Qt::StringLiterals;

// The decoders a declared charset may select.
enum class Decoder { utf8, gbk, latin1, named, utf16, utf16le, utf16be, utf32, utf32le, utf32be };

struct CharsetChoice {
    Decoder decoder;
    // The converter name for Decoder::named.
    const char* name = nullptr;
};

// The last reading gives memory back a megabyte at a time: a call each time costs little, and
// no more than a megabyte read stays resident.
constexpr qsizetype kHandBackStep = 1 << 20;

// Gives the whole pages of `data` between `from` and `to` back to the system, which maps them
// as zeros when touched again, and answers how far that reached. The partial page at either
// end stays: it may hold the allocator's records or bytes still to be read.
qsizetype handBackPages(char* data, qsizetype from, qsizetype to) {
#if defined(Q_OS_LINUX)
    static const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto begin = (quintptr(data + from) + page - 1) & ~(page - 1);
    const auto end = quintptr(data + to) & ~(page - 1);
    if (end <= begin)
        return from;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return qsizetype(end - quintptr(data));
#else
    Q_UNUSED(data);
    Q_UNUSED(from);
    return to;
#endif
}

// Strict decoders are stateless: a stateful one silently keeps a truncated tail to itself.
constexpr auto kStrict = QStringDecoder::Flag::Stateless;

// Whether the head of `bytes` already shows they are no UTF-8, looking at no more than a few
// kilobytes: GBK bytes fail there, and the decoder would otherwise read everything first. The
// head ends before an ASCII byte, where valid UTF-8 splits into two valid halves.
bool headIsNoUtf8(QByteArrayView bytes) {
    qsizetype end = std::min<qsizetype>(bytes.size(), 4096);
    while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0x80)
        --end;
    return !QtPrivate::isValidUtf8(bytes.first(end));
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    if (headIsNoUtf8(bytes))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, kStrict | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString lenientUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, kStrict | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Single bytes below 0x80 and two-byte pairs: a lead 0x81-0xFE and a trail 0x40-0x7E or
// 0x80-0xFE. GB18030's four-byte sequences (a digit as second byte) are not GBK. The length
// of the unit at `i`, or 0 when none starts there.
qsizetype gbkUnitLength(const unsigned char* p, qsizetype i, qsizetype size) {
    const unsigned char lead = p[i];
    if (lead < 0x80)
        return 1;
    if (lead == 0x80 || lead == 0xFF || i + 1 >= size)
        return 0;
    const unsigned char trail = p[i + 1];
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
        return 0;
    return 2;
}

bool isTwoByteGbk(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = gbkUnitLength(p, i, size);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// What GB18030 makes of every two-byte GBK pair, asked once: ICU's converter takes several
// times as long as the rest of a parse. Unusable (and ICU asked for every text) should the
// converter ever not give one UTF-16 unit per pair.
class GbkPairs {
public:
    static const GbkPairs& instance() {
        static const GbkPairs pairs;
        return pairs;
    }

    bool usable() const { return usable_; }
    char16_t at(unsigned char lead, unsigned char trail) const {
        return table_[size_t(lead - 0x81) * kTrails + (trail - 0x40)];
    }

private:
    static constexpr size_t kLeads = 0xFE - 0x81 + 1;
    static constexpr size_t kTrails = 0xFE - 0x40 + 1;

    static bool isTrail(int trail) { return trail != 0x7F; }

    GbkPairs() : table_(kLeads * kTrails, 0) {
        QByteArray all;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (isTrail(trail))
                    all.append(char(lead)).append(char(trail));
            }
        }
        QStringDecoder decoder("GB18030", kStrict);
        if (!decoder.isValid())
            return;
        const QString text = decoder.decode(all);
        if (decoder.hasError() || text.size() != all.size() / 2)
            return;
        qsizetype next = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (isTrail(trail))
                    table_[size_t(lead - 0x81) * kTrails + size_t(trail - 0x40)] =
                        text[next++].unicode();
            }
        }
        usable_ = true;
    }

    std::vector<char16_t> table_;
    bool usable_ = false;
};

// The bytes through the pair table, with runs of ASCII copied eight at a time, into `out`,
// which has room for one unit per byte: the units written, or -1 when they are no two-byte GBK.
qsizetype gbkByTableInto(QByteArrayView bytes, const GbkPairs& pairs, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    char16_t* const begin = out;
    for (qsizetype i = 0; i < size;) {
        if (i + 8 <= size) {
            quint64 eight;
            std::memcpy(&eight, p + i, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                for (int k = 0; k < 8; ++k)
                    out[k] = p[i + k];
                out += 8;
                i += 8;
                continue;
            }
        }
        const qsizetype length = gbkUnitLength(p, i, size);
        if (length == 0)
            return -1;
        *out++ = length == 1 ? char16_t(p[i]) : pairs.at(p[i], p[i + 1]);
        i += length;
    }
    return out - begin;
}

std::optional<QString> gbkByTable(const QByteArray& bytes, const GbkPairs& pairs) {
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype units =
        gbkByTableInto(bytes, pairs, reinterpret_cast<char16_t*>(text.data()));
    if (units < 0)
        return std::nullopt;
    text.truncate(units);
    return text;
}

// ICU's "GBK" converter maps bytes it cannot decode without ever reporting an error, so the
// strict form checks the two-byte structure and decodes with GB18030, which does report one.
std::optional<QString> strictGbk(const QByteArray& bytes) {
    if (const GbkPairs& pairs = GbkPairs::instance(); pairs.usable())
        return gbkByTable(bytes, pairs);
    if (!isTwoByteGbk(bytes))
        return std::nullopt;
    QStringDecoder decoder("GB18030", kStrict);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> strictBuiltIn(QByteArrayView bytes, QStringDecoder::Encoding encoding,
                                     int unitSize) {
    // Qt's UTF-16 and UTF-32 decoders quietly replace a cut-off last unit.
    if (bytes.size() % unitSize != 0)
        return std::nullopt;
    QStringDecoder decoder(encoding, kStrict);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // They also pass a lone surrogate through, which no UTF-8 form (the stored lists, the
    // channel ids) can hold: it reads as U+FFFD, as a lenient decoder would make it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

std::optional<QString> strictNamed(const QByteArray& bytes, const char* name) {
    QStringDecoder decoder(name, kStrict);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A byte-order mark says more than a declaration or a guess, and UTF-16 is found no other way.
// The UTF-8 mark stays in the text as U+FEFF; a UTF-16 one is dropped, as a declared UTF-16
// decodes it.
std::optional<QString> byByteOrderMark(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return strictUtf8(bytes);
    if (view.startsWith("\xFF\xFE"))
        return strictBuiltIn(view.sliced(2), QStringDecoder::Utf16LE, 2);
    if (view.startsWith("\xFE\xFF"))
        return strictBuiltIn(view.sliced(2), QStringDecoder::Utf16BE, 2);
    return std::nullopt;
}

std::optional<QString> declaredCharset(const std::optional<QString>& contentType) {
    if (!contentType)
        return std::nullopt;
    static const QRegularExpression pattern(uR"(charset\s*=\s*"?([A-Za-z0-9_-]+))"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(*contentType);
    if (!m.hasMatch())
        return std::nullopt;
    QString name = m.captured(1).toLower();
    if (name == u"gb2312"_s || name == u"gb-2312"_s || name == u"gb18030"_s)
        name = u"gbk"_s;
    return name;
}

// The charset registry: ISO-8859 parts, DOS and Windows code pages, EUC-JP, EUC-KR and code
// page 949, the GBK family, Shift-JIS, UTF-16 and UTF-32 under their common aliases, then the
// platform's own UTF-8, Latin-1 and ASCII. Other names (Big5, KOI8-R ...) are not honoured.
std::optional<CharsetChoice> lookUp(const QString& name) {
    static const QRegularExpression isoPart(uR"(^iso[-_]?8859[-_](\d{1,2})$)"_s);
    static const QRegularExpression latin(uR"(^(?:latin|l)(\d{1,2})$)"_s);
    static const QRegularExpression dos(uR"(^(?:cp|ibm|ibm-|dos-)(\d{3})$)"_s);
    static const QRegularExpression windows(uR"(^(?:windows-|cp|x-cp|win-|ms-)(\d{3,4})$)"_s);

    static const QHash<QString, CharsetChoice> kNamed = {
        {u"utf-8"_s, {Decoder::utf8}},
        {u"utf8"_s, {Decoder::utf8}},
        {u"gbk"_s, {Decoder::gbk}},
        {u"cp936"_s, {Decoder::gbk}},
        {u"ms936"_s, {Decoder::gbk}},
        {u"windows-936"_s, {Decoder::gbk}},
        {u"x-gbk"_s, {Decoder::gbk}},
        {u"euc-cn"_s, {Decoder::gbk}},
        {u"x-euc-cn"_s, {Decoder::gbk}},
        {u"csgb2312"_s, {Decoder::gbk}},
        {u"gb_2312-80"_s, {Decoder::gbk}},
        {u"euc-jp"_s, {Decoder::named, "EUC-JP"}},
        {u"eucjp"_s, {Decoder::named, "EUC-JP"}},
        {u"x-euc-jp"_s, {Decoder::named, "EUC-JP"}},
        {u"cseucpkdfmtjapanese"_s, {Decoder::named, "EUC-JP"}},
        {u"euc-kr"_s, {Decoder::named, "EUC-KR"}},
        {u"euckr"_s, {Decoder::named, "EUC-KR"}},
        {u"cseuckr"_s, {Decoder::named, "EUC-KR"}},
        {u"cp949"_s, {Decoder::named, "windows-949"}},
        {u"windows-949"_s, {Decoder::named, "windows-949"}},
        {u"ms949"_s, {Decoder::named, "windows-949"}},
        {u"uhc"_s, {Decoder::named, "windows-949"}},
        {u"ks_c_5601-1987"_s, {Decoder::named, "windows-949"}},
        {u"shift_jis"_s, {Decoder::named, "Shift_JIS"}},
        {u"shift-jis"_s, {Decoder::named, "Shift_JIS"}},
        {u"sjis"_s, {Decoder::named, "Shift_JIS"}},
        {u"x-sjis"_s, {Decoder::named, "Shift_JIS"}},
        {u"ms_kanji"_s, {Decoder::named, "Shift_JIS"}},
        {u"csshiftjis"_s, {Decoder::named, "Shift_JIS"}},
        {u"windows-31j"_s, {Decoder::named, "windows-31j"}},
        {u"cp932"_s, {Decoder::named, "windows-31j"}},
        {u"ms932"_s, {Decoder::named, "windows-31j"}},
        {u"utf-16"_s, {Decoder::utf16}},
        {u"utf16"_s, {Decoder::utf16}},
        {u"utf-16le"_s, {Decoder::utf16le}},
        {u"utf-16be"_s, {Decoder::utf16be}},
        {u"utf-32"_s, {Decoder::utf32}},
        {u"utf32"_s, {Decoder::utf32}},
        {u"utf-32le"_s, {Decoder::utf32le}},
        {u"utf-32be"_s, {Decoder::utf32be}},
        {u"latin-1"_s, {Decoder::latin1}},
        {u"cp819"_s, {Decoder::latin1}},
        {u"ibm819"_s, {Decoder::latin1}},
        {u"us-ascii"_s, {Decoder::named, "US-ASCII"}},
        {u"ascii"_s, {Decoder::named, "US-ASCII"}},
        {u"us"_s, {Decoder::named, "US-ASCII"}},
        {u"ansi_x3"_s, {Decoder::named, "US-ASCII"}},
        {u"iso646-us"_s, {Decoder::named, "US-ASCII"}},
        {u"cp367"_s, {Decoder::named, "US-ASCII"}},
        {u"ibm367"_s, {Decoder::named, "US-ASCII"}},
    };
    if (auto found = kNamed.constFind(name); found != kNamed.constEnd())
        return *found;

    // Names of a family are turned into the converter's own spelling; the numbers kept are
    // the ones the family really has.
    static const QByteArray kIsoNames[] = {
        "",           "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",
        "ISO-8859-6", "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9",  "ISO-8859-10", "ISO-8859-11",
        "",           "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16"};
    auto isoPartNamed = [](int part) -> std::optional<CharsetChoice> {
        if (part < 1 || part > 16 || kIsoNames[part].isEmpty())
            return std::nullopt;
        if (part == 1)
            return CharsetChoice{Decoder::latin1};
        return CharsetChoice{Decoder::named, kIsoNames[part].constData()};
    };
    if (auto m = isoPart.match(name); m.hasMatch())
        return isoPartNamed(m.captured(1).toInt());
    if (auto m = latin.match(name); m.hasMatch()) {
        // Latin-N is not ISO-8859-N beyond 4.
        static constexpr int kLatinParts[] = {0, 1, 2, 3, 4, 9, 10, 13, 14, 15, 16};
        const int n = m.captured(1).toInt();
        if (n < 1 || n > 10)
            return std::nullopt;
        return isoPartNamed(kLatinParts[n]);
    }
    if (auto m = dos.match(name); m.hasMatch()) {
        static const QHash<int, QByteArray> kDos = {
            {437, "ibm-437"}, {737, "ibm-737"}, {775, "ibm-775"}, {850, "ibm-850"},
            {852, "ibm-852"}, {855, "ibm-855"}, {857, "ibm-857"}, {858, "ibm-858"},
            {860, "ibm-860"}, {861, "ibm-861"}, {862, "ibm-862"}, {863, "ibm-863"},
            {864, "ibm-864"}, {865, "ibm-865"}, {866, "ibm-866"}, {869, "ibm-869"}};
        if (auto found = kDos.constFind(m.captured(1).toInt()); found != kDos.constEnd())
            return CharsetChoice{Decoder::named, found->constData()};
    }
    if (auto m = windows.match(name); m.hasMatch()) {
        static const QHash<int, QByteArray> kWindows = {
            {874, "windows-874"},   {1250, "windows-1250"}, {1251, "windows-1251"},
            {1252, "windows-1252"}, {1253, "windows-1253"}, {1254, "windows-1254"},
            {1255, "windows-1255"}, {1256, "windows-1256"}, {1257, "windows-1257"},
            {1258, "windows-1258"}};
        if (auto found = kWindows.constFind(m.captured(1).toInt()); found != kWindows.constEnd())
            return CharsetChoice{Decoder::named, found->constData()};
    }
    return std::nullopt;
}

std::optional<QString> decodeWith(const CharsetChoice& choice, const QByteArray& bytes) {
    switch (choice.decoder) {
    case Decoder::utf8:
        return strictUtf8(bytes);
    case Decoder::gbk:
        return strictGbk(bytes);
    case Decoder::latin1:
        return QString::fromLatin1(bytes);
    case Decoder::named:
        return strictNamed(bytes, choice.name);
    case Decoder::utf16:
        return strictBuiltIn(bytes, QStringDecoder::Utf16, 2);
    case Decoder::utf16le:
        return strictBuiltIn(bytes, QStringDecoder::Utf16LE, 2);
    case Decoder::utf16be:
        return strictBuiltIn(bytes, QStringDecoder::Utf16BE, 2);
    case Decoder::utf32:
        return strictBuiltIn(bytes, QStringDecoder::Utf32, 4);
    case Decoder::utf32le:
        return strictBuiltIn(bytes, QStringDecoder::Utf32LE, 4);
    case Decoder::utf32be:
        return strictBuiltIn(bytes, QStringDecoder::Utf32BE, 4);
    }
    return std::nullopt;
}

} // namespace

QString PlaylistCharset::decode(const QByteArray& bytes,
                                const std::optional<QString>& contentType) {
    if (bytes.isEmpty())
        return QString();
    if (std::optional<QString> text = byByteOrderMark(bytes))
        return *std::move(text);
    bool utf8Failed = false;
    if (const std::optional<QString> charset = declaredCharset(contentType)) {
        if (const std::optional<CharsetChoice> choice = lookUp(*charset)) {
            if (std::optional<QString> text = decodeWith(*choice, bytes))
                return *std::move(text);
            utf8Failed = choice->decoder == Decoder::utf8;
        }
    }
    if (!utf8Failed) {
        if (std::optional<QString> text = strictUtf8(bytes))
            return *std::move(text);
    }
    if (std::optional<QString> text = strictGbk(bytes))
        return *std::move(text);
    return lenientUtf8(bytes);
}

PlaylistText PlaylistText::fromBytes(const QByteArray& bytes,
                                     const std::optional<QString>& contentType) {
    PlaylistText text;
    text.bytes_ = bytes;
    text.chooseDecoder(contentType);
    return text;
}

PlaylistText PlaylistText::fromBytes(QByteArray&& bytes,
                                     const std::optional<QString>& contentType) {
    PlaylistText text;
    text.owned_ = std::move(bytes);
    text.bytes_ = text.owned_;
    text.chooseDecoder(contentType);
    // Decoded whole, the text no longer needs its bytes.
    if (text.decoder_ == LineDecoder::none) {
        text.owned_ = QByteArray();
        text.bytes_ = QByteArrayView();
    }
    return text;
}

void PlaylistText::chooseDecoder(const std::optional<QString>& contentType) {
    // The same choices as PlaylistCharset::decode, in its order. The helpers take the bytes as
    // an array: one that views them, not a copy.
    const QByteArray bytes = QByteArray::fromRawData(bytes_.data(), bytes_.size());
    const auto whole = [this](QString decoded) {
        whole_ = std::move(decoded);
        decoder_ = LineDecoder::none;
    };
    if (bytes.isEmpty())
        return whole(QString());
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF") && readsAs(LineDecoder::utf8))
        return;
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        if (std::optional<QString> decoded = byByteOrderMark(bytes))
            return whole(*std::move(decoded));
    }
    const GbkPairs& pairs = GbkPairs::instance();
    const auto readsAsGbk = [&]() {
        if (pairs.usable())
            return readsAs(LineDecoder::gbk);
        if (std::optional<QString> decoded = strictGbk(bytes)) {
            whole(*std::move(decoded));
            return true;
        }
        return false;
    };
    bool utf8Failed = false;
    if (const std::optional<QString> charset = declaredCharset(contentType)) {
        if (const std::optional<CharsetChoice> choice = lookUp(*charset)) {
            switch (choice->decoder) {
            case Decoder::utf8:
                if (readsAs(LineDecoder::utf8))
                    return;
                utf8Failed = true;
                break;
            case Decoder::gbk:
                if (readsAsGbk())
                    return;
                break;
            case Decoder::latin1:
                readsAs(LineDecoder::latin1);
                return;
            case Decoder::named:
                if (readsAs(LineDecoder::named, choice->name))
                    return;
                break;
            default:
                if (std::optional<QString> decoded = decodeWith(*choice, bytes))
                    return whole(*std::move(decoded));
            }
        }
    }
    if (!utf8Failed && readsAs(LineDecoder::utf8))
        return;
    if (readsAsGbk())
        return;
    whole(lenientUtf8(bytes));
}

qsizetype PlaylistText::sizeHint() const {
    if (decoder_ != LineDecoder::none)
        return bytes_.size();
    return whole_.isNull() ? view_.size() : whole_.size();
}

void PlaylistText::forEachLine(const std::function<bool(QStringView)>& visit) const {
    if (decoder_ == LineDecoder::none) {
        playlist_lines::forEachLine(whole_.isNull() ? view_ : QStringView(whole_), visit);
        return;
    }
    decodeLines([&visit](QStringView line) {
        const QStringView trimmed = playlist_lines::trim(line);
        return trimmed.isEmpty() || visit(trimmed);
    });
}

void PlaylistText::forEachLastLine(const std::function<bool(QStringView)>& visit) && {
    // Shared bytes stay as they are: another holder may still read them.
    if (decoder_ == LineDecoder::none || owned_.isEmpty() || !owned_.isDetached()) {
        forEachLine(visit);
        return;
    }
    decodeLines(
        [&visit](QStringView line) {
            const QStringView trimmed = playlist_lines::trim(line);
            return trimmed.isEmpty() || visit(trimmed);
        },
        owned_.data());
}

bool PlaylistText::readsAs(LineDecoder decoder, const char* name) {
    if (decoder == LineDecoder::utf8 && headIsNoUtf8(bytes_))
        return false;
    decoder_ = decoder;
    name_ = name;
    if (decodeLines([](QStringView) { return true; }))
        return true;
    decoder_ = LineDecoder::none;
    return false;
}

bool PlaylistText::decodeLines(const std::function<bool(QStringView)>& visit,
                               char* handBack) const {
    std::optional<QStringDecoder> named;
    if (decoder_ == LineDecoder::named) {
        named.emplace(name_, kStrict);
        if (!named->isValid())
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, kStrict | QStringDecoder::Flag::ConvertInitialBom);
    const GbkPairs& pairs = GbkPairs::instance();
    // One buffer for every line: none is longer in units than in bytes, plus the room Qt's
    // decoder asks for.
    std::vector<char16_t> units;
    QString decoded;
    const char* const data = bytes_.data();
    const qsizetype size = bytes_.size();
    qsizetype handedBack = 0;
    for (qsizetype pos = 0; pos <= size;) {
        // Every line before `pos` is read and its view gone.
        if (handBack && pos - handedBack >= kHandBackStep)
            handedBack = handBackPages(handBack, handedBack, pos);
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArrayView line(data + pos, end - pos);
        pos = end + 1;
        QStringView text;
        if (decoder_ == LineDecoder::named) {
            decoded = named->decode(line);
            if (named->hasError())
                return false;
            text = decoded;
        } else {
            if (qsizetype(units.size()) < line.size() + 4)
                units.resize(std::size_t(line.size() + 4));
            char16_t* const out = units.data();
            qsizetype written = 0;
            switch (decoder_) {
            case LineDecoder::utf8:
                written = reinterpret_cast<char16_t*>(
                              utf8.appendToBuffer(reinterpret_cast<QChar*>(out), line)) -
                          out;
                if (utf8.hasError())
                    return false;
                break;
            case LineDecoder::gbk:
                written = gbkByTableInto(line, pairs, out);
                if (written < 0)
                    return false;
                break;
            default:
                for (qsizetype i = 0; i < line.size(); ++i)
                    out[i] = static_cast<unsigned char>(line[i]);
                written = line.size();
            }
            text = QStringView(out, written);
        }
        if (!visit(text))
            return true;
    }
    return true;
}

} // namespace kestro
