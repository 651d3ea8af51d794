/*
 * Holds the tag colours, picks one of them from the clock for a tag made in one step, and words a
 * tag's video count.
 */
#include "presentation/widgets/tag/tag_palette.h"

namespace kestro {

const QStringList& tagColorPalette() {
    static const QStringList palette{
        QStringLiteral("#EF4444"), QStringLiteral("#F97316"), QStringLiteral("#EAB308"),
        QStringLiteral("#22C55E"), QStringLiteral("#06B6D4"), QStringLiteral("#3B82F6"),
        QStringLiteral("#6366F1"), QStringLiteral("#8B5CF6"), QStringLiteral("#EC4899"),
        QStringLiteral("#A16207"), QStringLiteral("#6B7280"),
    };
    return palette;
}

QString quickCreateTagColor(Timestamp now) {
    const int millisecond = now.toLocal().toDateTime().toLocalTime().time().msec();
    // The modulo keeps the index inside the 11 entries: millisecond 250 gives 250 % 11 = 8, the
    // pink "#EC4899".
    return tagColorPalette().at(millisecond % tagColorPalette().size());
}

QString tagUsageText(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" video") : QStringLiteral(" videos"));
}

} // namespace kestro
