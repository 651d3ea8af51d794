/*
 * Turns an XMLTV document, pushed in blocks, into calls of a channel handler and a programme
 * handler, without holding the whole document. Each block runs through two gzip stages, a UTF-8
 * cleaner and expat, and each stage hands its output straight to the next by callback, so handlers
 * run and exceptions surface inside feed or finish. What a block's end cuts off stays in the stage
 * that needs it. The element callbacks gather one channel or programme in Impl and report it at
 * its closing tag. A caller feeds the blocks in order and then calls finish once, which drains the
 * stages from the outside in and tells expat that the input is over.
 */
#include "domain/epg/xmltv/xmltv_reader.h"

#include <expat.h>
#include <zlib.h>

#include <cstring>
#include <exception>
#include <string>

namespace kestro {

using namespace Qt::StringLiterals;

// The position goes into the message and also stays in the fields, so a caller can use it without
// parsing text. The throws in this reader pass a column counted from 1.
XmltvFormatError::XmltvFormatError(const QString& reason, qint64 line, qint64 column)
    : KestroError(u"%1 (line %2, column %3)"_s.arg(reason).arg(line).arg(column)), reason(reason),
      line(line), column(column) {}

namespace {

// U+FFFD in UTF-8. Its users pass the length 3 explicitly, which leaves out the literal's
// terminating zero.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// One gzip layer, decided by the stream's first two bytes: the gzip magic unwraps it (members
// one after another included), anything else passes as it came.
class GunzipStage {
public:
    using Sink = std::function<void(QByteArrayView)>;
    explicit GunzipStage(Sink next) : next_(std::move(next)) {}
    ~GunzipStage() {
        // The zlib state is created in decide() for a gzip stream, so a stage that stayed
        // undecided or passes bytes through has nothing to release.
        if (mode_ == Mode::inflate)
            inflateEnd(&stream_);
    }
    // zlib's internal state points back at its z_stream, so a copied stage would break
    // decompression and release the same state twice.
    GunzipStage(const GunzipStage&) = delete;
    GunzipStage& operator=(const GunzipStage&) = delete;

    // Must run after the last feed. A stream of one byte is still waiting in head_ and is pushed
    // on here as plain data; a gzip stream has to have reached the end of its last member, or it
    // counts as truncated.
    void finish() {
        if (mode_ == Mode::undecided)
            decide();
        if (mode_ == Mode::inflate && !ended_)
            throw XmltvGzipError(u"gzip stream ended before its end"_s);
    }

    // Feeds the head bytes once two have come (or at the end), then everything after them.
    void feed(QByteArrayView input) {
        if (mode_ != Mode::undecided) {
            pass(input);
            return;
        }
        // Takes just the bytes missing from the two-byte head. With one byte held and a block of
        // 100, wanted is 1 and the other 99 go through pass() below, after the head, so the order
        // of the stream is kept.
        const qsizetype wanted = std::min<qsizetype>(2 - head_.size(), input.size());
        head_.append(input.first(wanted));
        if (head_.size() < 2)
            return;
        decide();
        pass(input.sliced(wanted));
    }

private:
    enum class Mode { undecided, pass, inflate };

    void decide() {
        const bool gzip = head_.size() == 2 && uchar(head_[0]) == 0x1F && uchar(head_[1]) == 0x8B;
        mode_ = gzip ? Mode::inflate : Mode::pass;
        if (gzip && inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw XmltvGzipError(u"cannot start gzip decompression"_s);
        // The held bytes belong to the stream, whichever mode was chosen, so they are replayed
        // first. mode_ is already set at this point, because pass() branches on it.
        const QByteArray head = std::exchange(head_, {});
        pass(head);
    }

    void pass(QByteArrayView input) {
        if (input.isEmpty())
            return;
        if (mode_ == Mode::pass) {
            next_(input);
            return;
        }
        // The output buffer is allocated at the first inflated input, so a plain stream never pays
        // for it. It is reused on every round: the view given to next_ is valid during that call,
        // and a receiver must copy what it keeps.
        if (out_.isEmpty())
            out_.resize(XmltvReader::kBlockBytes);
        // The cast drops const for zlib's C interface; inflate reads this input and does not write
        // to it.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = uInt(input.size());
        // One round fills at most one output buffer, so a small input that inflates a lot takes
        // many rounds, each handed on before the next.
        while (stream_.avail_in > 0) {
            // Reset waits for further bytes, so a stream that stops after a member stays ended and
            // finish() accepts it. Whatever follows must be a gzip member as well: other trailing
            // bytes end in an XmltvGzipError.
            if (ended_) {
                // Another member follows the one that ended.
                if (inflateReset(&stream_) != Z_OK)
                    throw XmltvGzipError(u"cannot restart gzip decompression"_s);
                ended_ = false;
            }
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            stream_.avail_out = uInt(out_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            // What inflated before a fault goes on first, as it would have in smaller blocks.
            const qsizetype produced = out_.size() - qsizetype(stream_.avail_out);
            if (produced > 0)
                next_(QByteArrayView(out_.constData(), produced));
            // Z_BUF_ERROR means that no progress was possible and is not corruption. With nothing
            // produced either, another round would do the same, so the loop is left instead of
            // spinning.
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                throw XmltvGzipError(u"corrupt gzip data: "_s +
                                     QString::fromUtf8(stream_.msg ? stream_.msg : "error"));
            else if (produced == 0 && result == Z_BUF_ERROR)
                break;
        }
    }

    Sink next_;
    Mode mode_ = Mode::undecided;
    QByteArray head_;
    QByteArray out_;
    // Zeroed, so zlib sees null allocator pointers and uses its default allocators.
    z_stream stream_{};
    // True between the end of one gzip member and the first byte after it; finish() reads it to
    // tell a complete stream from a cut one.
    bool ended_ = false;
};

// Tab, line feed and carriage return are the control characters below 0x20 that XML 1.0 accepts.
bool forbiddenControl(uchar byte) {
    return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

bool continuation(uchar byte) {
    return (byte & 0xC0) == 0x80;
}

// `incomplete` means that the bytes so far fit a valid sequence and the input ended before the
// rest; more bytes may still make it valid or invalid.
enum class Sequence { valid, invalid, incomplete };

// The UTF-8 sequence at `p`: its length in `length` (for an invalid one, the bytes one
// replacement character stands for: the longest start of a valid sequence, at least one).
Sequence readSequence(const uchar* p, qsizetype available, int& length) {
    const uchar lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return forbiddenControl(lead) ? Sequence::invalid : Sequence::valid;
    }
    int needed = 0;
    // The permitted range of the second byte. The lead bytes below narrow it: E0 and F0 to shut
    // out overlong forms, ED to shut out surrogates, F4 to stay at or below U+10FFFF. C0 and C1
    // could start nothing but overlong forms, so the leads begin at C2.
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        length = 1;
        return Sequence::invalid;
    }
    // The byte that does not fit is left out of the length, since it may start a character of its
    // own. In F0 9F 92 41 the check fails at i = 3, so three bytes become one replacement and the
    // 41 is read next as "A".
    for (int i = 1; i <= needed; ++i) {
        if (i >= available) {
            length = i;
            return Sequence::incomplete;
        }
        const uchar byte = p[i];
        const bool fits = i == 1 ? byte >= low && byte <= high : continuation(byte);
        if (!fits) {
            length = i;
            return Sequence::invalid;
        }
    }
    length = needed + 1;
    // U+FFFE and U+FFFF are not XML characters.
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
        return Sequence::invalid;
    return Sequence::valid;
}

// Whether the eight bytes are all printable ASCII, tested at once.
bool plainWord(const uchar* p) {
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    // Subtracting 0x20 from each byte sets the high bit of those below 0x20: 0x41 gives 0x21,
    // while 0x0A gives 0xEA and is flagged. A borrow into a neighbouring byte can flag that one
    // wrongly, but it starts at a byte that is itself below 0x20, so the answer for the whole word
    // stays right. Tabs and newlines fail the test too; the caller then looks at them singly.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const quint64 belowSpace = (word - ones * 0x20) & ~word & highs;
    return ((word | belowSpace) & highs) == 0;
}

// Lenient UTF-8: what XML cannot take becomes U+FFFD, and a clean block goes on uncopied.
// A sequence cut by the block's end waits for the next block.
class Utf8Stage {
public:
    using Sink = std::function<void(QByteArrayView)>;
    explicit Utf8Stage(Sink next) : next_(std::move(next)) {}

    void feed(QByteArrayView input) {
        if (!carry_.isEmpty()) {
            // Completes the waiting sequence with as few bytes of this block as it takes.
            const qsizetype before = carry_.size();
            // No UTF-8 sequence is longer than four bytes, so topping the carry up to four is
            // enough to settle it, unless the block itself runs out first.
            carry_.append(input.first(std::min<qsizetype>(input.size(), 4 - before)));
            int length = 0;
            const Sequence kind = readSequence(reinterpret_cast<const uchar*>(carry_.constData()),
                                               carry_.size(), length);
            if (kind == Sequence::incomplete) {
                if (carry_.size() - before == input.size())
                    return; // the whole block went into the waiting sequence
            }
            if (kind == Sequence::valid)
                next_(QByteArrayView(carry_.constData(), length));
            else
                next_(QByteArrayView(kReplacement, 3));
            // The carried bytes fitted so far, so length is at least before and the difference is
            // not negative. With E2 82 waiting and AC 41 arriving, length is 3 and one byte is
            // dropped from the block. With 41 42 arriving, length is 2, a replacement goes out and
            // the 41 is scanned again.
            input = input.sliced(length - before);
            // Has to happen before scan(), which takes a non-empty carry_ to mean that it has just
            // held back the end of its own input.
            carry_.clear();
        }
        scan(input, false);
    }

    void finish() {
        if (carry_.isEmpty())
            return;
        // Emptied first for the same reason as in feed(). With `final` set, the cut sequence
        // becomes one replacement character instead of waiting again.
        const QByteArray rest = std::exchange(carry_, {});
        scan(rest, true);
    }

private:
    // Hands on the input view itself while nothing needs replacing, and switches to a copy at the
    // first bad sequence. "ab", FF, "cd" leaves as "ab", the three replacement bytes and "cd", in
    // a single call of next_.
    void scan(QByteArrayView input, bool final) {
        const auto* data = reinterpret_cast<const uchar*>(input.data());
        const qsizetype size = input.size();
        qsizetype runStart = 0; // the start of the clean run not yet handed on
        qsizetype i = 0;
        QByteArray cleaned;
        bool copying = false;
        while (i < size) {
            if (i + 8 <= size && plainWord(data + i)) {
                i += 8;
                continue;
            }
            int length = 0;
            const Sequence kind = readSequence(data + i, size - i, length);
            if (kind == Sequence::valid) {
                i += length;
                continue;
            }
            if (kind == Sequence::incomplete && !final) {
                // At most three bytes, the longest incomplete start of a sequence. They are copied
                // because the block belongs to the caller.
                carry_ = QByteArray(input.data() + i, size - i);
                break;
            }
            if (!copying) {
                cleaned.reserve(size + 16);
                copying = true;
            }
            cleaned.append(input.data() + runStart, i - runStart);
            cleaned.append(kReplacement, 3);
            i += kind == Sequence::incomplete ? size - i : length;
            runStart = i;
        }
        // Bytes moved into carry_ are not handed on here; they go out with the next block or from
        // finish().
        const qsizetype end = carry_.isEmpty() ? size : size - carry_.size();
        if (!copying) {
            if (end > 0)
                next_(input.first(end));
            return;
        }
        cleaned.append(input.data() + runStart, end - runStart);
        next_(cleaned);
    }

    Sink next_;
    QByteArray carry_;
};

// An exact, case-sensitive match. The parser does no namespace processing, so a prefixed name
// arrives with its prefix and does not match.
bool named(const XML_Char* name, const char* wanted) {
    return std::strcmp(name, wanted) == 0;
}

// Expat passes names and values alternating in one array that ends with a null name, hence the
// step of two.
const XML_Char* firstAttribute(const XML_Char** attributes, const char* wanted) {
    for (int i = 0; attributes[i]; i += 2) {
        if (named(attributes[i], wanted))
            return attributes[i + 1];
    }
    return nullptr;
}

// Reads exactly `count` digits, or gives -1 if one of them is no digit. It checks no bounds: the
// caller makes sure that at + count lies within the text.
int digitsAt(QByteArrayView text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool asciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day) {
    // Counts years from March, so a leap day falls at the end of its year and the month formula
    // needs no leap case. For 2000-03-01 the era is 5 and the day of the era 0, which gives 5 *
    // 146097 - 719468 = 11017.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down. January
    // and February of year 0 get here as year -1 and belong to era -1.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

// The month must be within 1 to 12, as it indexes the table. The year 2000 is a leap year, 1900 is
// not.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

struct XmltvReader::Impl {
    // The stages' callbacks capture `this`, so an Impl must stay where it was built. Two gzip
    // stages in a row unwrap a guide that was compressed twice; on a plain one both pass the bytes
    // through.
    Impl(ChannelHandler channel, ProgrammeHandler programme, XmltvReaderLimits bounds)
        : onChannel(std::move(channel)), onProgramme(std::move(programme)), limits(bounds),
          outer([this](QByteArrayView bytes) { inner.feed(bytes); }),
          inner([this](QByteArrayView bytes) { toUtf8Stage(bytes); }),
          utf8([this](QByteArrayView bytes) { toExpat(bytes); }) {
        // Declared UTF-8 whatever the document says: guides are read as UTF-8. No namespace
        // processing, no external entities (no handler), expat's own amplification limits.
        parser = XML_ParserCreate("UTF-8");
        if (!parser)
            throw std::bad_alloc();
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Impl::startElement, &Impl::endElement);
        XML_SetCharacterDataHandler(parser, &Impl::characters);
        XML_SetSkippedEntityHandler(parser, &Impl::skippedEntity);
    }
    ~Impl() { XML_ParserFree(parser); }

    // Counts what leaves the second gzip stage, so a plain document is held to the same limit. The
    // check comes before the bytes go on, so the block that crosses the limit is not parsed.
    void toUtf8Stage(QByteArrayView bytes) {
        inflated += bytes.size();
        if (inflated > limits.maxInflatedBytes)
            throw XmltvLimitError(u"the guide inflates to more than %1 bytes, the limit"_s.arg(
                limits.maxInflatedBytes));
        utf8.feed(bytes);
    }

    // Past the token bound, expat gets only the bytes before it, so where the read stops does
    // not depend on how the document was cut into blocks.
    void toExpat(QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        const qsizetype violation = tokenBoundIn(bytes);
        if (violation >= 0) {
            if (violation > 0)
                parse(bytes.data(), int(violation), false);
            tokenTooLong();
        }
        parse(bytes.data(), int(bytes.size()), false);
    }

    // The offset in `bytes` at which the run without ">" grows past the bound, or -1; keeps
    // the length of the run that goes on into the next block.
    qsizetype tokenBoundIn(QByteArrayView bytes) {
        const char* data = bytes.data();
        const qsizetype size = bytes.size();
        const qint64 bound = limits.maxTokenBytes;
        if (size <= bound) {
            // No run inside the block can pass the bound: only the first and the last can.
            const auto* first = static_cast<const char*>(std::memchr(data, '>', size_t(size)));
            const qsizetype firstRun = first ? first - data : size;
            if (sinceTagEnd + firstRun > bound)
                return qsizetype(bound - sinceTagEnd);
            const auto* last = static_cast<const char*>(memrchr(data, '>', size_t(size)));
            // The new run is what follows the last ">": for "a>bc" that is 4 - 1 - 1 = 2. Without
            // a ">" the whole block lengthens the old run.
            sinceTagEnd = last ? data + size - last - 1 : sinceTagEnd + size;
            return -1;
        }
        qsizetype at = 0;
        while (true) {
            const auto* next = static_cast<const char*>(std::memchr(data + at, '>', size_t(size - at)));
            const qsizetype runEnd = next ? next - data : size;
            if (sinceTagEnd + (runEnd - at) > bound)
                return at + qsizetype(bound - sinceTagEnd);
            if (!next) {
                sinceTagEnd += size - at;
                return -1;
            }
            sinceTagEnd = 0;
            at = runEnd + 1;
        }
    }

    [[noreturn]] void tokenTooLong() const {
        throw XmltvFormatError(u"more than %1 bytes without a \">\""_s.arg(limits.maxTokenBytes),
                               qint64(XML_GetCurrentLineNumber(parser)),
                               qint64(XML_GetCurrentColumnNumber(parser)) + 1);
    }

    void parse(const char* data, int size, bool final) {
        const XML_Status status = XML_Parse(parser, data, size, final ? 1 : 0);
        // Checked before the status: a stopped parser reports an error of its own, which would
        // hide the handler's exception. The exchange also clears the stored one.
        if (handlerError)
            std::rethrow_exception(std::exchange(handlerError, nullptr));
        if (status == XML_STATUS_OK)
            return;
        const XML_Error code = XML_GetErrorCode(parser);
        const auto line = qint64(XML_GetCurrentLineNumber(parser));
        // Expat counts columns from 0, the error reports them from 1.
        const auto column = qint64(XML_GetCurrentColumnNumber(parser)) + 1;
        // Expat's text for this code says that no element was found, which would mislead when some
        // were opened and never closed; depth tells the two cases apart.
        if (final && code == XML_ERROR_NO_ELEMENTS && depth > 0)
            throw XmltvFormatError(u"XMLTV document ended with elements open"_s, line, column);
        throw XmltvFormatError(QString::fromUtf8(XML_ErrorString(code)), line, column);
    }

    // A handler's failure cannot cross expat's C frames: it is kept and the parse stopped.
    template <typename F> void guarded(F work) {
        // Expat may still deliver some callbacks after XML_StopParser. They are ignored, so the
        // first failure is the one kept.
        if (handlerError)
            return;
        try {
            work();
        } catch (...) {
            handlerError = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }

    static void startElement(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* impl = static_cast<Impl*>(self);
        impl->guarded([&] { impl->start(name, attributes); });
    }
    static void endElement(void* self, const XML_Char* name) {
        auto* impl = static_cast<Impl*>(self);
        impl->guarded([&] { impl->end(name); });
    }
    static void characters(void* self, const XML_Char* text, int length) {
        auto* impl = static_cast<Impl*>(self);
        // Expat may deliver one text in several pieces, split at line ends, entities or block
        // ends, so pieces are appended and the value is taken in flush().
        if (impl->textElement != TextElement::none && length > 0)
            impl->text.append(text, size_t(length));
    }
    // An entity left undeclared after a DOCTYPE with an external subset stays as written.
    static void skippedEntity(void* self, const XML_Char* name, int parameterEntity) {
        auto* impl = static_cast<Impl*>(self);
        if (parameterEntity || impl->textElement == TextElement::none)
            return;
        impl->text.append("&").append(name).append(";");
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        ++depth;
        if (named(name, "channel")) {
            const XML_Char* id = firstAttribute(attributes, "id");
            // A missing id and an empty one are treated alike: the channel is read but not
            // reported at its end.
            channelId = id ? std::string(id) : std::string();
            displayNames = QStringList();
            inChannel = true;
        } else if (named(name, "programme")) {
            const XML_Char* channel = firstAttribute(attributes, "channel");
            // Kept apart from the text because an empty attribute still counts as present here;
            // the programme is then dropped at its closing tag.
            hasProgrammeChannel = channel != nullptr;
            programmeChannel = channel ? channel : "";
            const XML_Char* startText = firstAttribute(attributes, "start");
            const XML_Char* stopText = firstAttribute(attributes, "stop");
            programmeStart = startText ? parseTimestamp(QByteArrayView(startText)) : std::nullopt;
            programmeStop = stopText ? parseTimestamp(QByteArrayView(stopText)) : std::nullopt;
            // A title inside a channel element also ends up in this field, so it has to be cleared
            // before a new programme starts.
            programmeTitle.reset();
        } else if (named(name, "display-name") || named(name, "title")) {
            // Text is collected inside a channel, or inside a programme that names its channel.
            // The same tags elsewhere leave textElement at none, and their characters are skipped.
            if (inChannel || hasProgrammeChannel) {
                textElement = named(name, "title") ? TextElement::title : TextElement::displayName;
                text.clear();
            }
        }
    }

    void end(const XML_Char* name) {
        --depth;
        if (named(name, "display-name") || named(name, "title") || named(name, "desc")) {
            flush();
        } else if (named(name, "channel")) {
            flush();
            if (!channelId.empty())
                onChannel(XmltvChannel{QString::fromStdString(channelId), displayNames});
            channelId.clear();
            displayNames = QStringList();
            inChannel = false;
        } else if (named(name, "programme")) {
            flush();
            // A programme is reported when it has a channel id, two readable times, a stop later
            // than its start and a title that is not blank. Otherwise it is dropped silently and
            // the read goes on.
            if (!programmeChannel.empty() && programmeStart && programmeStop &&
                *programmeStart < *programmeStop && programmeTitle)
                onProgramme(channelIdText(), *programmeStart, *programmeStop, *programmeTitle);
            hasProgrammeChannel = false;
            programmeChannel.clear();
            programmeStart.reset();
            programmeStop.reset();
            programmeTitle.reset();
        }
    }

    // Guides list a channel's programmes together: its id text is made once per run of them.
    const QString& channelIdText() {
        // Comparing the raw bytes is cheaper than converting to UTF-16 for each programme. The
        // caller has ruled out an empty id, so the initially empty lastChannelBytes cannot match
        // by accident. The reference stays good until a programme of another channel arrives.
        if (programmeChannel != lastChannelBytes) {
            lastChannelBytes = programmeChannel;
            lastChannelId = QString::fromStdString(programmeChannel);
        }
        return lastChannelId;
    }

    void flush() {
        if (textElement == TextElement::none)
            return;
        // Resetting textElement first makes a second flush() a no-op, so the closing tags of the
        // parents can call it too.
        const TextElement element = std::exchange(textElement, TextElement::none);
        const QString value = QString::fromStdString(text).trimmed();
        text.clear();
        if (value.isEmpty())
            return;
        if (element == TextElement::displayName) {
            if (inChannel)
                displayNames.append(value);
        } else if (!programmeTitle) {
            programmeTitle = value;
        }
    }

    enum class TextElement { none, displayName, title };

    ChannelHandler onChannel;
    ProgrammeHandler onProgramme;
    XmltvReaderLimits limits;
    GunzipStage outer;
    GunzipStage inner;
    Utf8Stage utf8;
    XML_Parser parser = nullptr;
    // Holds a handler's exception from guarded() until parse() is back out of expat and rethrows
    // it.
    std::exception_ptr handlerError;
    qint64 inflated = 0;
    // Bytes since the last ">", carried from block to block so that a long run is caught however
    // it was cut.
    qint64 sinceTagEnd = 0;
    bool anyBytes = false;

    qint64 depth = 0;
    bool inChannel = false;
    std::string channelId;
    QStringList displayNames;
    bool hasProgrammeChannel = false;
    std::string programmeChannel;
    std::optional<Timestamp> programmeStart;
    std::optional<Timestamp> programmeStop;
    std::optional<QString> programmeTitle;
    TextElement textElement = TextElement::none;
    std::string text;
    std::string lastChannelBytes;
    QString lastChannelId;
};

XmltvReader::XmltvReader(ChannelHandler onChannel, ProgrammeHandler onProgramme,
                         XmltvReaderLimits limits)
    : impl_(std::make_unique<Impl>(std::move(onChannel), std::move(onProgramme), limits)) {}

// Defined here because destroying the owned Impl needs its complete type.
XmltvReader::~XmltvReader() = default;

void XmltvReader::feed(QByteArrayView block) {
    // An empty block does not count as content, so a reader fed nothing but empty blocks finishes
    // like one never fed.
    if (block.isEmpty())
        return;
    impl_->anyBytes = true;
    impl_->outer.feed(block);
}

void XmltvReader::finish() {
    // An empty document is an empty stream of events, not an error.
    if (!impl_->anyBytes)
        return;
    // Each stage may push held bytes into the next while finishing, so the order follows the
    // stream. A one-byte document waits in outer, moves to inner, then through utf8 to expat; the
    // final parse has to come last, since expat takes no input after it.
    impl_->outer.finish();
    impl_->inner.finish();
    impl_->utf8.finish();
    impl_->parse(nullptr, 0, true);
}

std::optional<Timestamp> XmltvReader::parseTimestamp(QStringView text) {
    // The temporary UTF-8 copy lives until the call returns, and the result keeps no view of it.
    return parseTimestamp(QByteArrayView(text.toUtf8()));
}

// Reads YYYYMMDDhhmm, optional seconds, optional spaces and an optional +hhmm or -hhmm.
// "20240301123000 +0130" is 12:30 local time less 5400 seconds, so 11:00 UTC. Text after the parts
// it knows is ignored.
std::optional<Timestamp> XmltvReader::parseTimestamp(QByteArrayView text) {
    qsizetype at = 0;
    while (at < text.size() && asciiSpace(text[at]))
        ++at;
    // This also guarantees the twelve characters that the digitsAt calls below read without a
    // bounds check.
    if (text.size() - at < 12)
        return std::nullopt;
    const int year = digitsAt(text, at, 4);
    const int month = digitsAt(text, at + 4, 2);
    const int day = digitsAt(text, at + 6, 2);
    const int hour = digitsAt(text, at + 8, 2);
    const int minute = digitsAt(text, at + 10, 2);
    // The month has to be checked before daysInMonth() uses it as an index, so the two conditions
    // cannot swap places.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0)
        return std::nullopt;
    if (day > daysInMonth(year, month) || hour > 23 || minute > 59)
        return std::nullopt;
    at += 12;
    int second = 0;
    if (text.size() - at >= 2) {
        const int seconds = digitsAt(text, at, 2);
        // No digits here means that the seconds were left out: `at` stays put, so that in
        // "202403011230 +0100" the zone is still found. Two digits above 59, a leap second
        // included, reject the whole time.
        if (seconds >= 0) {
            if (seconds > 59)
                return std::nullopt;
            second = seconds;
            at += 2;
        }
    }
    while (at < text.size() && asciiSpace(text[at]))
        ++at;
    // Stays 0 when no offset in the expected form follows, so such a time is taken as UTC.
    qint64 offsetSeconds = 0;
    if (text.size() - at >= 5 && (text[at] == '+' || text[at] == '-')) {
        const int hours = digitsAt(text, at + 1, 2);
        const int minutes = digitsAt(text, at + 3, 2);
        if (hours >= 0 && minutes >= 0)
            offsetSeconds = (text[at] == '+' ? 1 : -1) * (qint64(hours) * 3600 + minutes * 60);
    }
    // The offset is subtracted because local time east of Greenwich is ahead of UTC.
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 +
                           qint64(hour) * 3600 + minute * 60 + second - offsetSeconds;
    return Timestamp::fromMicros(seconds * 1'000'000, true);
}

} // namespace kestro
