/*
 * Looks texts up by id with qtTrId() and fills in their values. trId() passes the looked-up
 * pattern through fillText(), while trIdPlural() leaves the count to Qt.
 */
#include "core/localization/texts.h"

#include <QtGlobal>

namespace kestro {

QString fillText(const QString& pattern, const QStringList& values) {
    QString result;
    result.reserve(pattern.size());
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = pattern.at(i);
        // A "%" without a digit after it, or at the very end as in "100%", is copied as ordinary
        // text.
        if (c != QLatin1Char('%') || i + 1 >= size || !pattern.at(i + 1).isDigit()) {
            result.append(c);
            ++i;
            continue;
        }
        // Up to two digits, as QString::arg reads them.
        qsizetype end = i + 1;
        int number = 0;
        while (end < size && end < i + 3 && pattern.at(end).isDigit()) {
            number = number * 10 + pattern.at(end).digitValue();
            ++end;
        }
        // Numbers start at 1: with three values, "%2" takes values[1], while "%0" and "%12" are
        // copied unchanged.
        if (number >= 1 && number <= values.size()) {
            result.append(values.at(number - 1));
        } else {
            result.append(QStringView(pattern).mid(i, end - i));
        }
        i = end;
    }
    return result;
}

QString trId(const char* id, const QStringList& values) {
    return fillText(qtTrId(id), values);
}

QString trIdPlural(const char* id, int count) {
    return qtTrId(id, count);
}

QString licenceSourceOffer() {
    return trId("settings.licenses.sourceOffer", {QStringLiteral(KESTRO_SUPPORT_EMAIL)});
}

} // namespace kestro
