#include "domain/sources/webdav/http_date.h"

#include <QDate>
#include <QTime>
#include <array>

namespace kestro {

namespace {

constexpr std::array<QLatin1StringView, 12> kMonths{
    QLatin1StringView("Jan"), QLatin1StringView("Feb"), QLatin1StringView("Mar"),
    QLatin1StringView("Apr"), QLatin1StringView("May"), QLatin1StringView("Jun"),
    QLatin1StringView("Jul"), QLatin1StringView("Aug"), QLatin1StringView("Sep"),
    QLatin1StringView("Oct"), QLatin1StringView("Nov"), QLatin1StringView("Dec")};
constexpr std::array<QLatin1StringView, 7> kDays{QLatin1StringView("Mon"), QLatin1StringView("Tue"),
                                                 QLatin1StringView("Wed"), QLatin1StringView("Thu"),
                                                 QLatin1StringView("Fri"), QLatin1StringView("Sat"),
                                                 QLatin1StringView("Sun")};
constexpr std::array<QLatin1StringView, 7> kLongDays{
    QLatin1StringView("Monday"),   QLatin1StringView("Tuesday"), QLatin1StringView("Wednesday"),
    QLatin1StringView("Thursday"), QLatin1StringView("Friday"),  QLatin1StringView("Saturday"),
    QLatin1StringView("Sunday")};

// Reads one of the fixed date forms from the start of a text, left to right. Read by hand: a
// listing has a date per entry, and regular expressions cost more than the rest of the entry.
// `View` is QStringView, or QLatin1StringView for ASCII bytes as they came.
template <typename View> class Reader {
public:
    explicit Reader(View text) : text_(text) {}

    // Compared unit by unit in line: a listing reads a date per entry.
    bool literal(QLatin1StringView expected) {
        if (text_.size() - at_ < expected.size())
            return false;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (text_[at_ + i].unicode() != expected[i].unicode())
                return false;
        }
        at_ += expected.size();
        return true;
    }

    // ASCII digits only, as the forms write them; a leading space stands for a zero when
    // `spacePadded`.
    bool number(int count, int& value, bool spacePadded = false) {
        if (text_.size() - at_ < count)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = char16_t(text_[at_ + i].unicode());
            if (spacePadded && i == 0 && c == u' ')
                continue;
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        at_ += count;
        return true;
    }

    template <std::size_t N>
    bool oneOf(const std::array<QLatin1StringView, N>& names, int* index = nullptr) {
        for (std::size_t i = 0; i < N; ++i) {
            if (literal(names[i])) {
                if (index)
                    *index = int(i);
                return true;
            }
        }
        return false;
    }

    bool clock(int& hour, int& minute, int& second) {
        return number(2, hour) && literal(QLatin1StringView(":")) && number(2, minute) &&
               literal(QLatin1StringView(":")) && number(2, second);
    }

    // The end of the text, or a last line feed before it.
    bool atEnd() const {
        return at_ == text_.size() || (at_ == text_.size() - 1 && text_[at_].unicode() == u'\n');
    }

private:
    View text_;
    qsizetype at_ = 0;
};

std::optional<Timestamp> makeUtc(int year, int monthIndex, int day, int hour, int minute,
                                 int second) {
    const QDate date(year, monthIndex + 1, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // UTC has no offsets to look up: the day count and the time of day give the moment, without
    // the time-zone object a QDateTime would make for each entry.
    constexpr qint64 kUnixEpochJulianDay = 2'440'588;
    constexpr qint64 kMsecsPerDay = 86'400'000;
    const qint64 msecs =
        (date.toJulianDay() - kUnixEpochJulianDay) * kMsecsPerDay + time.msecsSinceStartOfDay();
    return Timestamp::fromMicros(msecs * 1000, true);
}

template <typename View> std::optional<Timestamp> parseDate(View text) {
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    const QLatin1StringView space(" ");
    if (Reader<View> r(text); r.oneOf(kDays) && r.literal(QLatin1StringView(", ")) &&
                              r.number(2, day) && r.literal(space) && r.oneOf(kMonths, &month) &&
                              r.literal(space) && r.number(4, year) && r.literal(space) &&
                              r.clock(hour, minute, second) &&
                              r.literal(QLatin1StringView(" GMT")) && r.atEnd())
        return makeUtc(year, month, day, hour, minute, second);
    if (Reader<View> r(text);
        r.oneOf(kLongDays) && r.literal(QLatin1StringView(", ")) && r.number(2, day) &&
        r.literal(QLatin1StringView("-")) && r.oneOf(kMonths, &month) &&
        r.literal(QLatin1StringView("-")) && r.number(2, year) && r.literal(space) &&
        r.clock(hour, minute, second) && r.literal(QLatin1StringView(" GMT")) && r.atEnd()) {
        // Two-digit years: 70-99 are the 1900s, 00-69 the 2000s.
        return makeUtc(year < 70 ? 2000 + year : 1900 + year, month, day, hour, minute, second);
    }
    if (Reader<View> r(text); r.oneOf(kDays) && r.literal(space) && r.oneOf(kMonths, &month) &&
                              r.literal(space) && r.number(2, day, true) && r.literal(space) &&
                              r.clock(hour, minute, second) && r.literal(space) &&
                              r.number(4, year) && r.atEnd())
        return makeUtc(year, month, day, hour, minute, second);
    return std::nullopt;
}

} // namespace

std::optional<Timestamp> parseHttpDate(QStringView text) {
    return parseDate(text);
}

std::optional<Timestamp> parseHttpDate(QLatin1StringView text) {
    return parseDate(text);
}

} // namespace kestro
