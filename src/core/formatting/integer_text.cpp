/*
 * Reads the text in one pass: an optional sign, an optional "0x" prefix, then digits up to the
 * end. A sign or prefix with no digit after it gives nothing.
 */
#include "core/formatting/integer_text.h"

namespace kestro {

std::optional<qint64> parseInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (; i < text.size(); ++i) {
        int d = -1;
        if (text[i].unicode() < 128) {
            const char c = char(text[i].unicode());
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (base == 16 && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (base == 16 && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
        }
        if (d < 0)
            return std::nullopt;
        // Tests value * base + d <= limit without overflowing. At 922337203685477580 a further 7
        // still fits a positive number, while 8 is refused; a negative one may take the 8.
        if (value > (limit - quint64(d)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(d);
    }
    return negative ? qint64(0 - value) : qint64(value);
}

} // namespace kestro
