#include "domain/sources/webdav/propfind_reader.h"

#include <QStringDecoder>
#include <QUrl>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "domain/sources/webdav/http_date.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Field texts are kept in UTF-8 whichever reader gave them, so that the quick reader's bytes
// become an entry without a Qt string per text.

// The length in UTF-16 units of valid UTF-8.
qsizetype utf16Units(std::string_view utf8) {
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80; // each sequence once
        units += byte >= 0xF0;          // and a second unit past the BMP
    }
    return units;
}

// Writes well-formed UTF-8 as UTF-16 from `out`: the end written, or nullptr at bytes that
// are not. Short texts, one per field of each entry, cost less here than through a decoder.
QChar* writeUtf16(std::string_view utf8, QChar* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *out++ = QChar(char16_t(lead));
            ++p;
            continue;
        }
        std::ptrdiff_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return nullptr;
        }
        if (end - p < length)
            return nullptr;
        for (std::ptrdiff_t k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return nullptr;
            c = c << 6 | (p[k] & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return nullptr;
        if (c >= 0x10000) {
            *out++ = QChar(QChar::highSurrogate(c));
            *out++ = QChar(QChar::lowSurrogate(c));
        } else {
            *out++ = QChar(char16_t(c));
        }
        p += length;
    }
    return out;
}

// Appends UTF-8 to `out` as a fresh decoder reads it, false when the bytes are no UTF-8. A
// byte-order mark at the start stays a character with `keepInitialBom`, as the XML reader
// gives it in text (QString::fromUtf8 would drop it); otherwise it is taken off.
bool appendUtf8(QString& out, std::string_view utf8, bool keepInitialBom) {
    const qsizetype before = out.size();
    out.resize(before + qsizetype(utf8.size())); // UTF-16 never needs more units than UTF-8 bytes
    if (keepInitialBom || !utf8.starts_with("\xEF\xBB\xBF")) {
        if (QChar* end = writeUtf16(utf8, out.data() + before)) {
            out.truncate(end - out.constData());
            return true;
        }
    }
    // Bytes the quick path refuses: Qt's decoder has the last word on them.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           keepInitialBom ? QStringDecoder::Flag::Stateless |
                                                QStringDecoder::Flag::ConvertInitialBom
                                          : QStringDecoder::Flag::Stateless);
    QChar* end = decoder.appendToBuffer(out.data() + before, QByteArrayView(utf8));
    out.truncate(end - out.constData());
    return !decoder.hasError();
}

// Appends valid UTF-8 to `out` as QString does, a byte-order mark kept as a character.
void appendUtf8Text(QString& out, std::string_view utf8) {
    appendUtf8(out, utf8, true);
}

QString utf8Text(std::string_view utf8) {
    QString text;
    appendUtf8Text(text, utf8);
    return text;
}

// The code point of the valid UTF-8 sequence at `at`, and its length.
std::pair<char32_t, std::size_t> codePointAt(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        value = value << 6 | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return {value, length};
}

// Valid UTF-8 without the white space QString::trimmed() takes off its ends.
std::string_view trimmedUtf8(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        const auto [c, length] = codePointAt(s, start);
        if (!QChar::isSpace(c))
            break;
        start += length;
    }
    std::size_t end = s.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while ((static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80)
            --lead;
        if (!QChar::isSpace(codePointAt(s, lead).first))
            break;
        end = lead;
    }
    return s.substr(start, end - start);
}

// Appends one path segment, percent-decoded, to `out`; a broken escape or bytes that are no
// UTF-8 throw. `out` has room for the segment: decoding never lengthens it.
void appendDecodedSegment(QString& out, std::string_view segment, bool escaped,
                          std::string_view href) {
    if (!escaped) {
        appendUtf8Text(out, segment);
        return;
    }
    // Decoding never lengthens the segment: the bytes are written without a check per byte.
    QVarLengthArray<char, 512> bytes(qsizetype(segment.size()));
    char* written = bytes.data();
    const std::size_t size = segment.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = segment[i];
        if (c != '%') {
            *written++ = c;
            continue;
        }
        const bool complete = i + 2 < size;
        const int high = complete ? hexValue(segment[i + 1]) : -1;
        const int low = complete ? hexValue(segment[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw WebDavHrefError(QStringLiteral("Malformed percent-escape in href: ") +
                                  utf8Text(href));
        *written++ = static_cast<char>(high * 16 + low);
        i += 2;
    }
    const std::string_view decoded(bytes.data(), std::size_t(written - bytes.data()));
    // Each decoded segment is decoded afresh, a byte-order mark at its start taken off.
    if (!appendUtf8(out, decoded, false))
        throw WebDavHrefError(QStringLiteral("Href is not UTF-8 when decoded: ") + utf8Text(href));
}

// The server path of a trimmed href in UTF-8: the path of an absolute URL, each segment
// percent-decoded, always beginning with "/".
QString decodeHref(std::string_view text) {
    if (qsizetype(text.size()) > WebDavClient::kMaxHrefLength &&
        utf16Units(text) > WebDavClient::kMaxHrefLength)
        throw WebDavHrefError(
            QStringLiteral("Href longer than %1 characters").arg(WebDavClient::kMaxHrefLength));
    if (std::count(text.begin(), text.end(), '/') > WebDavClient::kMaxHrefSegments)
        throw WebDavHrefError(
            QStringLiteral("Href of more than %1 segments: ").arg(WebDavClient::kMaxHrefSegments) +
            utf8Text(text).left(256));
    std::string_view path = text;
    QByteArray urlPath;
    if (text.starts_with("http://") || text.starts_with("https://")) {
        const QUrl url(utf8Text(text), QUrl::StrictMode);
        if (!url.isValid())
            throw WebDavHrefError(QStringLiteral("Unreadable URL in href: ") + utf8Text(text));
        urlPath = url.path(QUrl::FullyEncoded).toUtf8();
        path = std::string_view(urlPath.constData(), std::size_t(urlPath.size()));
    }
    if (path.empty())
        return QStringLiteral("/");
    QString decoded;
    // Room for a "/" put in front: the path is written into the string once.
    decoded.reserve(qsizetype(path.size()) + 1);
    if (path.find('%') == std::string_view::npos) {
        appendUtf8Text(decoded, path);
    } else {
        // Segment by segment, so that a broken escape or undecodable bytes are found in the
        // order the segments come.
        // One look at each byte finds both the segment's end and whether it holds escapes.
        for (std::size_t at = 0;;) {
            std::size_t end = at;
            bool escaped = false;
            while (end < path.size() && path[end] != '/')
                escaped |= path[end++] == '%';
            appendDecodedSegment(decoded, path.substr(at, end - at), escaped, text);
            if (end == path.size())
                break;
            decoded.append(QLatin1Char('/'));
            at = end + 1;
        }
    }
    if (decoded.isEmpty())
        return QStringLiteral("/");
    if (!decoded.startsWith(QLatin1Char('/')))
        decoded.prepend(QLatin1Char('/'));
    return decoded;
}

QString entryNameOf(const QString& href) {
    qsizetype end = href.size();
    while (end > 0 && href[end - 1] == QLatin1Char('/'))
        --end;
    if (end == 0)
        return QStringLiteral("/");
    const qsizetype start = href.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    return href.sliced(start, end - start);
}

// A size as QString::toLongLong reads the trimmed text; digits alone, as servers write it,
// are read from the bytes.
std::optional<qint64> contentLengthOf(std::string_view text) {
    constexpr std::size_t kSafeDigits = 18; // no overflow in a qint64
    if (!text.empty() && text.size() <= kSafeDigits &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 length = 0;
        for (const char c : text)
            length = length * 10 + (c - '0');
        return length;
    }
    bool ok = false;
    const qint64 length = utf8Text(text).toLongLong(&ok);
    if (ok && length >= 0) // a negative size is no size
        return length;
    return std::nullopt;
}

std::optional<Timestamp> lastModifiedOf(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return parseHttpDate(QLatin1StringView(text.data(), qsizetype(text.size())));
    return parseHttpDate(utf8Text(text));
}

QStringView localName(QStringView qualified) {
    const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// A text element of a response: its UTF-8 kept from one response to the next, so that its
// room is reused.
struct ResponseField {
    std::string text;
    bool present = false;
};

// One response element while it is read.
struct ResponseBlock {
    ResponseField href;
    bool isCollection = false;
    ResponseField contentLength;
    ResponseField lastModified;

    void clear() {
        href.present = false;
        isCollection = false;
        contentLength.present = false;
        lastModified.present = false;
    }
};

WebDavEntry entryOf(const ResponseBlock& block) {
    WebDavEntry entry;
    entry.href = decodeHref(trimmedUtf8(block.href.text));
    entry.name = entryNameOf(entry.href);
    entry.isCollection = block.isCollection;
    if (block.contentLength.present)
        entry.contentLength = contentLengthOf(trimmedUtf8(block.contentLength.text));
    if (block.lastModified.present)
        entry.lastModified = lastModifiedOf(trimmedUtf8(block.lastModified.text));
    return entry;
}

// Counts the attributes of each start tag in the raw bytes before the XML reader sees them: the
// reader checks every attribute against the earlier ones of its element, so one tag with tens
// of thousands of them would hold the parse for seconds. UTF-16 bodies are read by code unit;
// any other encoding the reader takes keeps markup in ASCII bytes.
class AttributeGuard {
public:
    // The offset in `bytes` of the start tag that goes over the limit, 0 when that tag began
    // in earlier bytes, or -1 when every tag so far stays within it.
    qsizetype scan(QByteArrayView bytes) {
        tagStart_ = 0;
        if (unitBytes_ == 0) {
            // The width comes from the first two bytes; a first byte held back from a chunk of
            // one byte is read before this chunk.
            const QByteArray earlier = head_;
            head_.append(bytes.first(std::min<qsizetype>(bytes.size(), 2 - head_.size())));
            if (head_.size() < 2)
                return -1;
            detectWidth();
            if (!earlier.isEmpty() && unitBytes_ == 2)
                partial_ = earlier;
            else if (!earlier.isEmpty() && !step(static_cast<unsigned char>(earlier[0]), 0))
                return 0;
        }
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype unitStart = std::max<qsizetype>(at - partial_.size(), 0);
            char16_t unit = 0;
            if (unitBytes_ == 1) {
                unit = static_cast<unsigned char>(bytes[at++]);
            } else {
                partial_.append(bytes[at++]);
                if (partial_.size() < 2)
                    continue;
                const auto first = static_cast<unsigned char>(partial_[0]);
                const auto second = static_cast<unsigned char>(partial_[1]);
                unit = bigEndian_ ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
                partial_.clear();
            }
            if (!step(unit, unitStart))
                return tagStart_;
        }
        return -1;
    }

private:
    enum class State {
        text,
        open,
        tag,
        quoted,
        bang,
        bangDash,
        comment,
        cdata,
        declaration,
        other
    };

    void detectWidth() {
        const auto b0 = static_cast<unsigned char>(head_[0]);
        const auto b1 = static_cast<unsigned char>(head_[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0)) {
            unitBytes_ = 2;
        } else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<')) {
            unitBytes_ = 2;
            bigEndian_ = true;
        } else {
            unitBytes_ = 1;
        }
    }

    // False when the unit takes a start tag over the limit.
    bool step(char16_t c, qsizetype offset) {
        switch (state_) {
        case State::text:
            if (c == u'<') {
                state_ = State::open;
                tagStart_ = offset;
            }
            break;
        case State::open:
            if (c == u'!') {
                state_ = State::bang;
            } else if (c == u'?' || c == u'/') {
                state_ = State::other;
            } else {
                state_ = State::tag;
                attributes_ = 0;
            }
            break;
        case State::tag:
            if (c == u'"' || c == u'\'') {
                quote_ = c;
                state_ = State::quoted;
            } else if (c == u'=') {
                if (++attributes_ > WebDavClient::kMaxAttributes)
                    return false;
            } else if (c == u'>') {
                state_ = State::text;
            }
            break;
        case State::quoted:
            if (c == quote_)
                state_ = State::tag;
            break;
        case State::bang:
            state_ = c == u'-' ? State::bangDash : c == u'[' ? State::cdata : State::declaration;
            closers_ = 0;
            depth_ = 0;
            quote_ = 0;
            if (state_ == State::declaration)
                return step(c, offset);
            break;
        case State::bangDash:
            state_ = c == u'-' ? State::comment : State::declaration;
            closers_ = 0;
            break;
        case State::comment:
        case State::cdata: {
            const char16_t closer = state_ == State::comment ? u'-' : u']';
            if (c == u'>' && closers_ >= 2)
                state_ = State::text;
            closers_ = c == closer ? closers_ + 1 : 0;
            break;
        }
        case State::declaration: // a DOCTYPE, its internal subset in brackets
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == u'"' || c == u'\'') {
                quote_ = c;
            } else if (c == u'[') {
                ++depth_;
            } else if (c == u']') {
                --depth_;
            } else if (c == u'>' && depth_ <= 0) {
                state_ = State::text;
            }
            break;
        case State::other:
            if (c == u'>')
                state_ = State::text;
            break;
        }
        return true;
    }

    QByteArray head_;
    int unitBytes_ = 0;
    bool bigEndian_ = false;
    QByteArray partial_; // the first byte of a UTF-16 unit cut between two chunks
    State state_ = State::text;
    char16_t quote_ = 0;
    int attributes_ = 0;
    int closers_ = 0;
    int depth_ = 0;
    qsizetype tagStart_ = 0;
};

// The elements a listing reads, by local name whatever their prefix.
enum class Element {
    multistatus,
    response,
    href,
    getcontentlength,
    getlastmodified,
    collection,
    other
};

template <std::size_t N> bool sameName(std::string_view name, const char (&known)[N]) {
    return std::memcmp(name.data(), known, N - 1) == 0;
}

// The quick reader's byte names: by length first, then at most one compare of known length,
// without a Qt string per tag.
Element elementOf(std::string_view name) {
    switch (name.size()) {
    case 4:
        return sameName(name, "href") ? Element::href : Element::other;
    case 8:
        return sameName(name, "response") ? Element::response : Element::other;
    case 10:
        return sameName(name, "collection") ? Element::collection : Element::other;
    case 11:
        return sameName(name, "multistatus") ? Element::multistatus : Element::other;
    case 15:
        return sameName(name, "getlastmodified") ? Element::getlastmodified : Element::other;
    case 16:
        return sameName(name, "getcontentlength") ? Element::getcontentlength : Element::other;
    default:
        return Element::other;
    }
}

// The XML reader's names: only short ASCII ones can be known.
Element elementOf(QStringView name) {
    std::array<char, 16> bytes{};
    if (name.size() > qsizetype(bytes.size()))
        return Element::other;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].unicode() >= 0x80)
            return Element::other;
        bytes[std::size_t(i)] = char(name[i].unicode());
    }
    return elementOf(std::string_view(bytes.data(), std::size_t(name.size())));
}

// Whether a decoded href names the folder `own`, given without a trailing "/".
bool namesFolder(const QString& href, const QString& own) {
    QStringView path(href);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path == own;
}

// Builds the entries from the element events of either reader.
class ListingBuilder {
public:
    // The entry of the folder `own` (without a trailing "/") is left out as it is built: the
    // listing is not shifted afterwards.
    void leaveOut(QString own) { leftOut_ = std::move(own); }

    // Whether text now belongs to an href, size or date.
    bool wantsText() const { return field_ != nullptr; }

    // False, and nothing read, when the element would lie deeper than kMaxElementDepth: each
    // open element costs both readers memory, and a listing never nests that deep.
    bool startElement(Element name) {
        if (documentDepth_ >= WebDavClient::kMaxElementDepth)
            return false;
        if (documentDepth_++ == 0)
            rootIsMultistatus_ = name == Element::multistatus;
        if (depth_ == 0) {
            if (name == Element::response) {
                block_.clear();
                depth_ = 1;
            }
            return true;
        }
        ++depth_;
        if (field_)
            return true; // markup inside a text element only adds its text
        ResponseField* wanted = nullptr;
        if (name == Element::href)
            wanted = &block_.href;
        else if (name == Element::getcontentlength)
            wanted = &block_.contentLength;
        else if (name == Element::getlastmodified)
            wanted = &block_.lastModified;
        else if (name == Element::collection)
            block_.isCollection = true;
        if (wanted && !wanted->present) { // the first occurrence counts
            field_ = wanted;
            fieldDepth_ = depth_;
            text_.clear();
            units_ = 0;
            counted_ = false;
            overlong_ = false;
        }
        return true;
    }

    // A text past the bounds is never a readable href, size or date. The XML reader's text
    // comes with its length; the quick reader's UTF-8 is counted only once it could pass them.
    void addText(QStringView more) {
        const QByteArray utf8 = more.toUtf8();
        append(std::string_view(utf8.constData(), std::size_t(utf8.size())), more.size());
    }
    void addText(std::string_view utf8) { append(utf8, -1); }

    // True when this closes the document element.
    bool endElement() {
        if (depth_ > 0) {
            if (field_ && depth_ == fieldDepth_) {
                if (overlong_)
                    field_->text.clear();
                else
                    field_->text.swap(text_); // both keep their room
                field_->present = true;
                field_ = nullptr;
            }
            if (--depth_ == 0 && block_.href.present) {
                WebDavEntry entry = entryOf(block_);
                if (leftOut_.isNull() || !namesFolder(entry.href, leftOut_))
                    entries_.push_back(std::move(entry));
            }
        }
        return --documentDepth_ == 0;
    }

    // Why a whole document is no listing, if it is none.
    std::optional<QString> rootError() const {
        if (rootIsMultistatus_)
            return std::nullopt;
        return QStringLiteral("the answer is no multistatus");
    }

    std::vector<WebDavEntry> takeEntries() { return std::move(entries_); }

    // Directly inside a multistatus document element, in no response: where a builder made
    // for a later part of the body starts.
    bool betweenResponses() const {
        return documentDepth_ == 1 && rootIsMultistatus_ && depth_ == 0 && field_ == nullptr;
    }
    void enterMultistatus() {
        documentDepth_ = 1;
        rootIsMultistatus_ = true;
    }
    // The entries of the body before this builder's part, put in front of its own; room is
    // made at once for `partsAfter` more parts the size of this one.
    void prependEntries(std::vector<WebDavEntry>&& earlier, std::size_t partsAfter) {
        const std::size_t needed = earlier.size() + entries_.size();
        if (earlier.capacity() < needed)
            earlier.reserve(needed + entries_.size() * partsAfter);
        earlier.insert(earlier.end(), std::make_move_iterator(entries_.begin()),
                       std::make_move_iterator(entries_.end()));
        entries_ = std::move(earlier);
    }

private:
    void append(std::string_view utf8, qsizetype units) {
        if (overlong_)
            return;
        text_.append(utf8);
        if (units >= 0) {
            units_ += units;
        } else if (qsizetype(text_.size()) > WebDavClient::kMaxHrefLength) {
            // Past the bound in bytes: the units from here on, all of them once.
            units_ = counted_ ? units_ + utf16Units(utf8) : utf16Units(text_);
            counted_ = true;
        }
        if (units_ > WebDavClient::kMaxHrefLength)
            overlong();
    }

    void overlong() {
        if (field_ == &block_.href)
            throw WebDavHrefError(
                QStringLiteral("Href longer than %1 characters").arg(WebDavClient::kMaxHrefLength));
        overlong_ = true;
        text_.clear();
    }

    qsizetype documentDepth_ = 0;
    bool rootIsMultistatus_ = false;
    QString leftOut_;
    std::vector<WebDavEntry> entries_;
    ResponseBlock block_;
    qsizetype depth_ = 0;            // element depth inside the current response; 0 outside any
    ResponseField* field_ = nullptr; // the text element being read, at fieldDepth_
    qsizetype fieldDepth_ = 0;
    std::string text_;    // UTF-8
    qsizetype units_ = 0; // the text's UTF-16 length, once counted_ for the quick reader's
    bool counted_ = false;
    bool overlong_ = false;
};

} // namespace

// The body as QXmlStreamReader reads it, in the encoding its declaration names.
class PropfindReader::XmlStream {
public:
    explicit XmlStream(const QString& leftOut) {
        // Prefixes are matched away by hand: servers send prefixes they never declare.
        xml_.setNamespaceProcessing(false);
        builder_.leaveOut(leftOut);
    }

    void feed(const QByteArray& chunk) {
        // Fed in slices: the reader decodes what it is given at once, and a whole large chunk
        // would be decoded into one buffer before the first token.
        constexpr qsizetype kSlice = 64 * 1024;
        if (chunk.size() <= kSlice) {
            addAndRead(chunk);
            return;
        }
        for (qsizetype at = 0; at < chunk.size() && !stopped_; at += kSlice)
            addAndRead(chunk.sliced(at, std::min(kSlice, chunk.size() - at)));
    }

    bool failed() const { return stopped_ && error_.has_value(); }

    WebDavListing finish() {
        if (!error_ && !rootClosed_)
            error_ = QStringLiteral("the answer ended before its closing multistatus");
        return WebDavListing{builder_.takeEntries(), std::move(error_)};
    }

private:
    void addAndRead(const QByteArray& slice) {
        if (stopped_)
            return;
        const qsizetype refused = guard_.scan(slice);
        if (refused < 0) {
            xml_.addData(slice);
            readAvailable();
            return;
        }
        // What precedes the refused tag still gives its complete entries.
        xml_.addData(slice.first(refused));
        readAvailable();
        stop(QStringLiteral("an element carries more than %1 attributes")
                 .arg(WebDavClient::kMaxAttributes));
    }

    void stop(QString reason) {
        if (stopped_)
            return;
        stopped_ = true;
        if (!rootClosed_)
            error_ = std::move(reason);
    }

    // Reads every token the data so far holds; a malformed or cut body keeps what was complete.
    void readAvailable() {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    stop(xml_.errorString());
                return;
            }
            if (token == QXmlStreamReader::EndDocument) {
                stopped_ = true;
                return;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (!builder_.startElement(elementOf(localName(xml_.qualifiedName())))) {
                    stop(QStringLiteral("elements nested deeper than %1 levels")
                             .arg(WebDavClient::kMaxElementDepth));
                    return;
                }
            } else if (token == QXmlStreamReader::Characters && builder_.wantsText()) {
                builder_.addText(xml_.text());
            } else if (token == QXmlStreamReader::EndElement && builder_.endElement()) {
                // Whatever follows the document element is no part of the listing.
                rootClosed_ = true;
                error_ = builder_.rootError();
                stopped_ = true;
                return;
            }
        }
    }

    QXmlStreamReader xml_;
    AttributeGuard guard_;
    ListingBuilder builder_;
    bool stopped_ = false;
    bool rootClosed_ = false;
    std::optional<QString> error_;
};

namespace {

// The ASCII bytes a name may begin with (1) and hold further on (2 and 1), in one table.
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            kinds[std::size_t(c)] = 1;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            kinds[std::size_t(c)] = 2;
    }
    return kinds;
}();

bool isNameStart(unsigned char c) {
    return kNameBytes[c] == 1;
}

bool isNameChar(unsigned char c) {
    return kNameBytes[c] != 0;
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// The length of the UTF-8 sequence of an XML character at `at`: 0 when the bytes are no such
// character, -1 when they stop before its end.
int utf8Length(const char* p, std::size_t n, std::size_t at) {
    const auto lead = static_cast<unsigned char>(p[at]);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED) // no surrogates
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (at + k >= n)
            return -1;
        const auto c = static_cast<unsigned char>(p[at + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    // U+FFFE and U+FFFF are no XML characters.
    if (lead == 0xEF && static_cast<unsigned char>(p[at + 1]) == 0xBF &&
        static_cast<unsigned char>(p[at + 2]) >= 0xBE)
        return 0;
    return length;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character of a reference between '&' and ';': one of the five predefined entities or a
// character reference to an XML character; 0 for anything else.
char32_t referenced(std::string_view name) {
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "apos")
        return '\'';
    if (name == "quot")
        return '"';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > (hex ? 6u : 7u))
        return 0;
    char32_t value = 0;
    for (const char d : digits) {
        int digit = -1;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    const bool xmlChar =
        value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
        (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
    return xmlChar ? value : 0;
}

// Bytes that text may hold with no further look: printable ASCII, tab and line feed, less the
// markup, reference and "]]>" characters.
constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '<' && c != '&' && c != '>' && c != ']';
    plain['\t'] = true;
    plain['\n'] = true;
    return plain;
}();

// Where the run of plain text bytes from `at` ends: 16 bytes at a time while none of them
// can be other than plain (a control character or a byte past ASCII stops the wide loop
// too), then byte by byte.
std::size_t plainFrom(const char* p, std::size_t n, std::size_t at) {
#if defined(__SSE2__)
    const __m128i markup = _mm_set1_epi8('<');
    const __m128i reference = _mm_set1_epi8('&');
    const __m128i closer = _mm_set1_epi8('>');
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i space = _mm_set1_epi8(' ');
    for (; at + 16 <= n; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        // Signed, bytes past ASCII are below ' ' as control characters are.
        const __m128i other = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, markup), _mm_cmpeq_epi8(v, reference)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, closer), _mm_cmpeq_epi8(v, bracket)),
                         _mm_cmplt_epi8(v, space)));
        if (_mm_movemask_epi8(other) != 0)
            break;
    }
#endif
    while (at < n && kPlainText[static_cast<unsigned char>(p[at])])
        ++at;
    return at;
}

// The longest reference the quick reader takes ("&#x10FFFF;").
constexpr std::size_t kMaxReference = 10;
// Markup longer than this is left to QXmlStreamReader; multistatus tags are far shorter.
constexpr std::size_t kMaxMarkup = 64 * 1024;

} // namespace

// The quick reader: plain UTF-8 XML as servers send multistatus answers, checked as strictly as
// QXmlStreamReader checks it, and read in one pass over the chunks.
class PropfindReader::Quick {
public:
    enum class State { reading, done, unsure };

    explicit Quick(const QString& leftOut) { builder_.leaveOut(leftOut); }

    State state() const { return state_; }

    State feed(QByteArrayView chunk) {
        if (state_ == State::done) {
            afterDocument(std::string_view(chunk.data(), std::size_t(chunk.size())));
            return state_;
        }
        if (state_ != State::reading)
            return state_;
        std::size_t consumed = 0;
        if (carry_.empty()) {
            consumed = read(chunk.data(), std::size_t(chunk.size()));
            if (state_ == State::reading)
                carry_.assign(chunk.data() + consumed, std::size_t(chunk.size()) - consumed);
            else if (state_ == State::done)
                afterDocument(std::string_view(chunk.data() + consumed,
                                               std::size_t(chunk.size()) - consumed));
        } else {
            carry_.append(chunk.data(), std::size_t(chunk.size()));
            consumed = read(carry_.data(), carry_.size());
            carry_.erase(0, consumed);
            if (state_ == State::done)
                afterDocument(carry_);
        }
        if (state_ == State::reading)
            flushText();
        return state_;
    }

    WebDavListing listing() { return WebDavListing{builder_.takeEntries(), builder_.rootError()}; }

    // A reader for the part of a body that begins between responses inside the multistatus
    // document element named `root`: in the state a reader of the whole body has there.
    static std::unique_ptr<Quick> insideRoot(std::string_view root, const QString& leftOut) {
        auto quick = std::make_unique<Quick>(leftOut);
        quick->start_ = false;
        quick->names_ = root;
        quick->nameEnds_ = {0};
        quick->builder_.enterMultistatus();
        return quick;
    }

    // Whether this reader is in the state insideRoot(root) makes, nothing carried over.
    bool between(std::string_view root) const {
        return state_ == State::reading && carry_.empty() && scanned_ == 0 && quote_ == 0 &&
               !start_ && text_.empty() && names_ == root && nameEnds_.size() == 1 &&
               builder_.betweenResponses();
    }

    // The document element open so far, or nothing.
    std::string_view openRoot() const {
        if (nameEnds_.empty())
            return {};
        return std::string_view(names_).substr(0,
                                               nameEnds_.size() > 1 ? nameEnds_[1] : names_.size());
    }

    // `later` read on from where `reader` stands: it becomes the reader, with the entries of
    // both in order. (A reader is not moved: its builder points into itself.)
    static void handOn(std::unique_ptr<Quick>& reader, std::unique_ptr<Quick> later,
                       std::size_t partsAfter) {
        later->builder_.prependEntries(reader->builder_.takeEntries(), partsAfter);
        reader = std::move(later);
    }

    // The name of the first element in `body`, or nothing: a guess at the document element,
    // which between() confirms.
    static std::string_view firstElementOf(std::string_view body) {
        for (std::size_t at = body.find('<'); at != std::string_view::npos;
             at = body.find('<', at + 1)) {
            const std::size_t length = nameLength(body, at + 1);
            if (length > 0)
                return body.substr(at + 1, length);
        }
        return {};
    }

    // Where a response start tag seems to begin at or after `from`, or npos: a guess too.
    static std::size_t responseTagFrom(std::string_view body, std::size_t from) {
        constexpr std::string_view kName = "response";
        for (std::size_t at = body.find(kName, from); at != std::string_view::npos;
             at = body.find(kName, at + 1)) {
            const std::size_t after = at + kName.size();
            if (after >= body.size())
                break;
            const auto next = static_cast<unsigned char>(body[after]);
            if (!isSpace(next) && next != '>' && next != '/')
                continue;
            std::size_t open = at;
            if (open > 0 && body[open - 1] == ':') {
                --open;
                while (open > 0 && at - open < 64 &&
                       isNameChar(static_cast<unsigned char>(body[open - 1])))
                    --open;
            }
            if (open > from && body[open - 1] == '<')
                return open - 1;
        }
        return std::string_view::npos;
    }

private:
    // Reads what `p` holds; the result is where the part kept for the next chunk begins.
    std::size_t read(const char* p, std::size_t n) {
        std::size_t i = 0;
        while (i < n && state_ == State::reading) {
            if (p[i] == '<') {
                if (scanned_ == 0 && quote_ == 0) {
                    if (const std::size_t end = bareTag(p, n, i)) {
                        i = end;
                        start_ = false;
                        continue;
                    }
                }
                const std::size_t end = markupEnd(p, n, i);
                if (end == 0) {
                    if (n - i > kMaxMarkup)
                        state_ = State::unsure;
                    return i;
                }
                markup(p + i, end - i);
                i = end;
                start_ = false;
            } else if (names_.empty()) {
                // Before the document element only whitespace, comments and instructions.
                if (!isSpace(static_cast<unsigned char>(p[i])))
                    state_ = State::unsure;
                ++i;
                start_ = false;
            } else {
                // Line ends and indentation between tags, which no field wants, are passed at
                // once, as text would pass them.
                if (!builder_.wantsText() && isSpace(static_cast<unsigned char>(p[i]))) {
                    do
                        ++i;
                    while (i < n && isSpace(static_cast<unsigned char>(p[i])));
                    brackets_ = 0;
                    continue;
                }
                const std::size_t stop = text(p, n, i);
                if (stop == i && p[i] != '<')
                    return i; // a reference or character cut by the end of the chunk
                i = stop;
            }
        }
        return i;
    }

    // One past the '>' that closes the markup at `at`, or 0 when it is not complete yet.
    std::size_t markupEnd(const char* p, std::size_t n, std::size_t at) {
        const std::size_t from = at + scanned_;
        const auto find = [&](std::string_view closer, std::size_t first) -> std::size_t {
            const std::size_t start =
                std::max(first, from >= closer.size() ? from - closer.size() + 1 : 0);
            const std::string_view rest(p + std::min(start, n), n - std::min(start, n));
            const std::size_t found = rest.find(closer);
            if (found == std::string_view::npos) {
                scanned_ = n - at;
                return 0;
            }
            scanned_ = 0;
            return start + found + closer.size();
        };
        if (n - at < 2)
            return 0;
        if (p[at + 1] == '?')
            return find("?>", at + 2);
        if (p[at + 1] == '!') {
            const std::string_view head(p + at, std::min<std::size_t>(n - at, 9));
            if (head.starts_with("<!--"))
                return find("-->", at + 4);
            if (head.starts_with("<![CDATA["))
                return find("]]>", at + 9);
            if (std::string_view("<!--").starts_with(head) ||
                std::string_view("<![CDATA[").starts_with(head))
                return 0;
            state_ = State::unsure; // a DOCTYPE or other declaration
            return n;
        }
        std::size_t j = std::max(at + 1, from);
        if (!quote_) {
            // Most tags carry no quoted value: the first '>' ends them when no quote comes
            // before it.
            const void* closing = std::memchr(p + j, '>', n - j);
            if (closing) {
                const auto end = std::size_t(static_cast<const char*>(closing) - p);
                bool quoted = false;
                for (std::size_t k = j; k < end; ++k)
                    quoted |= p[k] == '"' || p[k] == '\'';
                if (!quoted) {
                    scanned_ = 0;
                    return end + 1;
                }
            }
        }
        for (; j < n; ++j) {
            const char c = p[j];
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '>') {
                scanned_ = 0;
                return j + 1;
            }
        }
        scanned_ = n - at;
        return 0;
    }

    void markup(const char* p, std::size_t n) {
        if (state_ != State::reading)
            return;
        brackets_ = 0;
        const std::string_view token(p, n);
        if (token.starts_with("<?"))
            instruction(token);
        else if (token.starts_with("<!--"))
            comment(token.substr(4, n - 7));
        else if (token.starts_with("<![CDATA["))
            cdata(token.substr(9, n - 12));
        else if (token.starts_with("</"))
            endTag(token.substr(2, n - 3));
        else
            startTag(token.substr(1, n - 2));
    }

    void unsure() { state_ = State::unsure; }

    // A name of ASCII characters, with at most one inner colon; its length, 0 when there is
    // none at `at`.
    static std::size_t nameLength(std::string_view s, std::size_t at) {
        std::size_t i = at;
        bool colon = false;
        for (;;) {
            if (i >= s.size() || !isNameStart(static_cast<unsigned char>(s[i])))
                return 0;
            ++i;
            while (i < s.size() && isNameChar(static_cast<unsigned char>(s[i])))
                ++i;
            if (i < s.size() && s[i] == ':' && !colon) {
                colon = true;
                ++i;
                continue;
            }
            return i - at;
        }
    }

    // Checks characters outside text: each an XML character, in UTF-8.
    bool plainChars(std::string_view s) const {
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                const int length = utf8Length(s.data(), s.size(), i);
                if (length <= 0)
                    return false;
                i += std::size_t(length);
            } else {
                if (c < 0x20 && !isSpace(c))
                    return false;
                ++i;
            }
        }
        return true;
    }

    void instruction(std::string_view token) {
        const std::string_view body = token.substr(2, token.size() - 4);
        std::size_t target = 0;
        while (target < body.size() && isNameChar(static_cast<unsigned char>(body[target])))
            ++target;
        if (target == 0 || !isNameStart(static_cast<unsigned char>(body[0])))
            return unsure();
        const std::string_view name = body.substr(0, target);
        const std::string_view rest = body.substr(target);
        if (!rest.empty() && !isSpace(static_cast<unsigned char>(rest[0])))
            return unsure();
        if (name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
            (name[2] | 0x20) == 'l') {
            if (name == "xml" && start_ && declaration(rest))
                return;
            return unsure();
        }
        if (!plainChars(rest))
            unsure();
    }

    // The XML declaration: version 1.0, UTF-8 if an encoding is named, a standalone flag.
    static bool declaration(std::string_view s) {
        std::size_t i = 0;
        const auto space = [&] {
            const std::size_t was = i;
            while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
                ++i;
            return i > was;
        };
        const auto pseudo = [&](std::string_view name, auto accept) {
            const std::size_t was = i;
            if (!space() || s.substr(i, name.size()) != name) {
                i = was;
                return false;
            }
            i += name.size();
            space();
            if (i >= s.size() || s[i] != '=')
                return false;
            ++i;
            space();
            if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
                return false;
            const std::size_t close = s.find(s[i], i + 1);
            if (close == std::string_view::npos || !accept(s.substr(i + 1, close - i - 1)))
                return false;
            i = close + 1;
            return true;
        };
        if (!pseudo("version", [](std::string_view v) { return v == "1.0"; }))
            return false;
        const std::size_t afterVersion = i;
        const auto utf8 = [](std::string_view v) {
            return v.size() == 5 && (v[0] | 0x20) == 'u' && (v[1] | 0x20) == 't' &&
                   (v[2] | 0x20) == 'f' && v[3] == '-' && v[4] == '8';
        };
        if (!pseudo("encoding", utf8) && i != afterVersion)
            return false;
        const std::size_t afterEncoding = i;
        if (!pseudo("standalone", [](std::string_view v) { return v == "yes" || v == "no"; }) &&
            i != afterEncoding)
            return false;
        space();
        return i == s.size();
    }

    void comment(std::string_view content) {
        if (content.find("--") != std::string_view::npos || content.ends_with('-') ||
            !plainChars(content))
            unsure();
    }

    void cdata(std::string_view content) {
        if (names_.empty() || !plainChars(content))
            return unsure();
        if (builder_.wantsText()) {
            if (content.find('\r') != std::string_view::npos)
                return unsure(); // line ends inside a field are left to the XML reader
            text_.append(content);
        }
    }

    // Checks an attribute value: XML characters, no '<', and references it knows.
    bool attributeValue(std::string_view value) const {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '<')
                return false;
            if (value[i] == '&') {
                const std::size_t semicolon = value.find(';', i + 1);
                if (semicolon == std::string_view::npos ||
                    referenced(value.substr(i + 1, semicolon - i - 1)) == 0)
                    return false;
                i = semicolon;
            }
        }
        return plainChars(value);
    }

    void startTag(std::string_view s) {
        bool empty = false;
        if (s.ends_with('/')) {
            empty = true;
            s.remove_suffix(1);
        }
        const std::size_t length = nameLength(s, 0);
        if (length == 0)
            return unsure();
        const std::string_view name = s.substr(0, length);
        std::size_t i = length;
        attributes_.clear();
        for (;;) {
            const std::size_t beforeSpace = i;
            while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i == s.size())
                break;
            const std::size_t attribute = nameLength(s, i);
            if (i == beforeSpace || attribute == 0)
                return unsure();
            const std::string_view attributeName = s.substr(i, attribute);
            i += attribute;
            while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i >= s.size() || s[i] != '=')
                return unsure();
            ++i;
            while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
                return unsure();
            const std::size_t close = s.find(s[i], i + 1);
            if (close == std::string_view::npos || !attributeValue(s.substr(i + 1, close - i - 1)))
                return unsure();
            i = close + 1;
            // Duplicates and crowded elements get the XML reader's own answer.
            if (attributes_.size() >= std::size_t(WebDavClient::kMaxAttributes) ||
                std::find(attributes_.begin(), attributes_.end(), attributeName) !=
                    attributes_.end())
                return unsure();
            attributes_.push_back(attributeName);
        }
        openElement(name, empty);
    }

    // A start tag read, its attributes checked.
    void openElement(std::string_view name, bool empty) {
        flushText();
        // Names are short: looked through in line rather than by a library call.
        std::size_t colon = 0;
        while (colon < name.size() && name[colon] != ':')
            ++colon;
        const std::string_view local = colon == name.size() ? name : name.substr(colon + 1);
        // Too deep a document is refused in the XML reader's run, which says so.
        if (!builder_.startElement(elementOf(local)))
            return unsure();
        if (empty) {
            if (builder_.endElement() && names_.empty())
                documentEnded();
            return;
        }
        nameEnds_.push_back(names_.size());
        names_.append(name);
    }

    void endTag(std::string_view s) {
        const std::size_t length = nameLength(s, 0);
        std::size_t i = length;
        while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
            ++i;
        if (length == 0 || i != s.size())
            return unsure();
        closeElement(s.substr(0, length));
    }

    void closeElement(std::string_view name) {
        if (names_.empty() || std::string_view(names_).substr(nameEnds_.back()) != name)
            return unsure();
        closeLast();
    }

    // Closes the element open last, its name checked.
    void closeLast() {
        names_.resize(nameEnds_.back());
        nameEnds_.pop_back();
        flushText();
        if (builder_.endElement())
            documentEnded();
    }

    // Most tags are a bare name, "<name>", "<name/>" or "</name>": read at once, as the
    // general path would read them; one past the tag, or 0 for any other markup.
    std::size_t bareTag(const char* p, std::size_t n, std::size_t at) {
        std::size_t j = at + 1;
        const bool closing = j < n && p[j] == '/';
        j += closing;
        if (closing && !nameEnds_.empty()) {
            // A closing tag mostly closes the element open last: its name is compared at once.
            const std::size_t open = nameEnds_.back();
            const std::size_t length = names_.size() - open;
            if (n - j > length && p[j + length] == '>' &&
                std::equal(p + j, p + j + length, names_.data() + open)) {
                brackets_ = 0;
                closeLast();
                return j + length + 1;
            }
        }
        const std::string_view rest(p + j, n - j);
        const std::size_t length = nameLength(rest, 0);
        if (length == 0 || length == rest.size())
            return 0;
        const std::string_view name = rest.substr(0, length);
        const std::size_t after = j + length;
        if (p[after] == '>') {
            brackets_ = 0;
            if (closing)
                closeElement(name);
            else
                openElement(name, false);
            return after + 1;
        }
        if (!closing && p[after] == '/' && after + 1 < n && p[after + 1] == '>') {
            brackets_ = 0;
            openElement(name, true);
            return after + 2;
        }
        return 0;
    }

    // Past the document element a body holds whitespace only; anything else (a comment, an
    // instruction, stray bytes) is for the XML reader to judge.
    void afterDocument(std::string_view rest) {
        if (!std::all_of(rest.begin(), rest.end(),
                         [](char c) { return isSpace(static_cast<unsigned char>(c)); })) {
            unsure();
        }
    }

    // A document that is no multistatus is rare, and what the XML reader says of it depends on
    // what follows: the XML reader gives the verdict in its own words.
    void documentEnded() {
        if (builder_.rootError())
            return unsure();
        state_ = State::done;
    }

    // Reads text from `at` up to the next '<'; the result is where it stopped, `at` itself when
    // a reference or character is cut by the end of the chunk.
    std::size_t text(const char* p, std::size_t n, std::size_t at) {
        const bool wanted = builder_.wantsText();
        std::size_t run = at;
        std::size_t i = at;
        const auto keep = [&] {
            if (wanted)
                text_.append(p + run, i - run);
        };
        while (i < n) {
            // A run of plain bytes at once; each would only clear the "]]>" count.
            const std::size_t runStart = i;
            i = plainFrom(p, n, i);
            if (i != runStart) {
                brackets_ = 0;
                if (i == n)
                    break;
            }
            const auto c = static_cast<unsigned char>(p[i]);
            if (c == '<')
                break;
            if (c == '&') {
                keep();
                const std::string_view rest(p + i + 1, std::min(n - i - 1, kMaxReference));
                const std::size_t semicolon = rest.find(';');
                if (semicolon == std::string_view::npos) {
                    if (n - i - 1 < kMaxReference)
                        return i;
                    unsure();
                    return i;
                }
                const char32_t character = referenced(rest.substr(0, semicolon));
                if (character == 0 || (wanted && character == '\r')) {
                    unsure();
                    return i;
                }
                if (wanted)
                    appendUtf8(text_, character);
                brackets_ = 0;
                i += semicolon + 2;
                run = i;
                continue;
            }
            if (c >= 0x80) {
                const int length = utf8Length(p, n, i);
                if (length <= 0) {
                    keep();
                    if (length == 0)
                        unsure();
                    return i;
                }
                brackets_ = 0;
                i += std::size_t(length);
                continue;
            }
            if ((c < 0x20 && c != '\t' && c != '\n' && (c != '\r' || wanted)) ||
                (c == '>' && brackets_ >= 2)) {
                unsure(); // a control character, a line end in a field, or "]]>"
                return i;
            }
            brackets_ = c == ']' ? brackets_ + 1 : 0;
            ++i;
        }
        keep();
        return i;
    }

    void flushText() {
        if (text_.empty())
            return;
        builder_.addText(std::string_view(text_));
        text_.clear();
    }

    State state_ = State::reading;
    ListingBuilder builder_;
    std::string carry_;       // the start of what the last chunk cut
    std::size_t scanned_ = 0; // how far into carried markup its end has been looked for
    char quote_ = 0;          // the quote open at that point of a carried tag
    bool start_ = true;       // nothing read yet: the XML declaration may come
    std::string names_;       // the open elements' names, one after the other
    std::vector<std::size_t> nameEnds_;
    std::vector<std::string_view> attributes_;
    std::string text_; // field text not yet handed to the builder
    int brackets_ = 0; // ']' just before in the text
};

namespace {

QThreadPool& segmentPool() {
    return threadPool(QStringLiteral("WebDavPropfindSegments"), 2);
}

// A large chunk cut where responses seem to begin, its parts read at once by the thread that
// fed it and a helper. Each part after the first is read by a reader of its own, started as a
// reader of the whole body stands between two responses; in order, a part's reader is taken
// on only where the reader before it really ended there, and otherwise the reader before it
// reads that part itself, so the outcome is the one of reading the chunk whole.
class SegmentedChunk {
public:
    using Quick = PropfindReader::Quick;

    SegmentedChunk(QByteArray chunk, std::string_view root, std::vector<std::size_t> starts,
                   QString leftOut)
        : chunk_(std::move(chunk)), root_(root), starts_(std::move(starts)),
          leftOut_(std::move(leftOut)), parts_(starts_.size()) {}

    // Reads parts, in order, until none is left to take.
    void work() {
        for (;;) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= parts_.size())
                return;
            Part& part = parts_[k];
            auto reader = Quick::insideRoot(root_, leftOut_);
            bool usable = false;
            try {
                usable = reader->feed(bytes(k)) != Quick::State::unsure;
            } catch (const WebDavHrefError&) {
                // An href this part cannot decode: the reader before it reads the part again
                // and meets the fault itself, in the order reading the whole body meets it.
            }
            std::lock_guard lock(mutex_);
            if (usable)
                part.reader = std::move(reader);
            part.read = true;
            partRead_.notify_all();
        }
    }

    // Stops the helper from taking more parts once the outcome no longer needs them.
    void abandon() { next_.store(parts_.size()); }

    // The head before the first part and then every part, through `reader` or taken on from
    // the parts' own readers; the state that reading the whole chunk ends in.
    Quick::State readInto(std::unique_ptr<Quick>& reader) {
        Quick::State state = reader->feed(head());
        work();
        for (std::size_t k = 0; k < parts_.size(); ++k) {
            std::unique_ptr<Quick> own;
            {
                std::unique_lock lock(mutex_);
                partRead_.wait(lock, [&] { return parts_[k].read; });
                own = std::move(parts_[k].reader);
            }
            if (own && reader->between(root_)) {
                Quick::handOn(reader, std::move(own), parts_.size() - k - 1);
                state = reader->state();
            } else {
                state = reader->feed(bytes(k));
            }
            // Unsure, the quick reader reads nothing more: the XML reader takes the whole body.
            if (state == Quick::State::unsure) {
                abandon();
                break;
            }
        }
        return state;
    }

private:
    struct Part {
        std::unique_ptr<Quick> reader; // null when it gave up or threw
        bool read = false;
    };

    QByteArrayView head() const {
        return QByteArrayView(chunk_.constData(), qsizetype(starts_[0]));
    }
    QByteArrayView bytes(std::size_t k) const {
        const std::size_t end =
            k + 1 < starts_.size() ? starts_[k + 1] : std::size_t(chunk_.size());
        return QByteArrayView(chunk_.constData() + starts_[k], qsizetype(end - starts_[k]));
    }

    const QByteArray chunk_;
    const std::string root_;
    const std::vector<std::size_t> starts_;
    const QString leftOut_;
    std::vector<Part> parts_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable partRead_;
};

// Reads `chunk` through `reader`, in parts on two threads when it is large and responses seem
// to begin in it; the state that reading it whole ends in.
PropfindReader::Quick::State readChunk(std::unique_ptr<PropfindReader::Quick>& reader,
                                       const QByteArray& chunk, qsizetype partBytes,
                                       const QString& leftOut) {
    using Quick = PropfindReader::Quick;
    const std::string_view bytes(chunk.constData(), std::size_t(chunk.size()));
    if (chunk.size() < 2 * partBytes || reader->state() != Quick::State::reading)
        return reader->feed(chunk);
    std::string_view root = reader->openRoot();
    if (root.empty())
        root = Quick::firstElementOf(bytes);
    std::vector<std::size_t> starts;
    for (std::size_t at = Quick::responseTagFrom(bytes, std::size_t(partBytes));
         at != std::string_view::npos;
         at = Quick::responseTagFrom(bytes, at + std::size_t(partBytes)))
        starts.push_back(at);
    if (root.empty() || starts.empty())
        return reader->feed(chunk);
    const auto parts = std::make_shared<SegmentedChunk>(chunk, root, std::move(starts), leftOut);
    segmentPool().start([parts] { parts->work(); });
    try {
        return parts->readInto(reader);
    } catch (...) {
        parts->abandon();
        throw;
    }
}

} // namespace

PropfindReader::PropfindReader(Readers readers, qsizetype partBytes, QString folder)
    : partBytes_(partBytes) {
    if (!folder.isNull()) {
        // The form hrefs are compared in: a leading "/", no trailing one.
        if (!folder.startsWith(QLatin1Char('/')))
            folder.prepend(QLatin1Char('/'));
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        leftOut_ = std::move(folder);
    }
    if (readers == Readers::quickFirst)
        quick_ = std::make_unique<Quick>(leftOut_);
    else
        xml_ = std::make_unique<XmlStream>(leftOut_);
}

PropfindReader::~PropfindReader() = default;

void PropfindReader::feed(const QByteArray& chunk) {
    if (xml_) {
        xml_->feed(chunk);
        return;
    }
    chunks_.push_back(chunk);
    Quick::State state = Quick::State::unsure;
    try {
        state = readChunk(quick_, chunk, partBytes_, leftOut_);
    } catch (const WebDavHrefError&) {
        // the XML reader decides whether the href or an earlier fault ends the listing
    }
    if (state == Quick::State::unsure)
        handOver();
}

WebDavListing PropfindReader::finish() {
    if (quick_ && quick_->state() == Quick::State::done)
        return quick_->listing();
    if (!xml_)
        handOver(); // a body that ends early says why in the XML reader's words
    return xml_->finish();
}

bool PropfindReader::failed() const {
    return xml_ && xml_->failed();
}

void PropfindReader::handOver() {
    quick_.reset();
    xml_ = std::make_unique<XmlStream>(leftOut_);
    const std::vector<QByteArray> chunks = std::move(chunks_);
    chunks_ = {};
    for (const QByteArray& chunk : chunks)
        xml_->feed(chunk);
}

} // namespace kestro
