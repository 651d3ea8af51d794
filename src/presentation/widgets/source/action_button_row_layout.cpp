/*
 * Measures form buttons and places them in one, two or more lines. The fit test and the placing
 * step split a line by the same flex rule, so a line that passed the test gets the widths it was
 * tested with. Lines are chosen first and turned into rectangles afterwards.
 */
#include "presentation/widgets/source/action_button_row_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace kestro {

namespace {

constexpr qreal kGap = 16;

// A QFont sized in points reports a pixel size of -1, so the point size stands in.
qreal fontSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

bool fitsOneLine(const QList<ActionSlot>& line, qreal width, const QFont& font) {
    int flexSum = 0;
    for (const ActionSlot& slot : line)
        flexSum += slot.flex;
    // The gaps come off before the split. With width 400 and flex 1, 1, 2 the unit is (400 - 32) /
    // 4 = 92, so the last button gets 184.
    const qreal unit = (width - (line.size() - 1) * kGap) / flexSum;
    return std::all_of(line.begin(), line.end(), [&](const ActionSlot& slot) {
        return formButtonWidth(font, slot.label, slot.hasLeading) <= unit * slot.flex;
    });
}

void placeLine(const QList<ActionSlot>& line, qreal width, qreal top, qreal height, QList<PlacedAction>& out) {
    int flexSum = 0;
    for (const ActionSlot& slot : line)
        flexSum += slot.flex;
    const qreal unit = (width - (line.size() - 1) * kGap) / flexSum;
    qreal x = 0;
    for (const ActionSlot& slot : line) {
        const qreal w = unit * slot.flex;
        out.append({slot.kind, QRectF(x, top, w, height)});
        x += w + kGap;
    }
}

} // namespace

qreal formButtonWidth(const QFont& font, const QString& label, bool hasLeading) {
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    qreal width = QFontMetricsF(bold).horizontalAdvance(label) + 40;
    if (hasLeading)
        width += fontSizeOf(font) + 4 + 8;
    return std::ceil(width);
}

QList<PlacedAction> layoutActionRow(const QList<ActionSlot>& buttons, qreal width, qreal rowHeight,
                                    const QFont& font) {
    QList<QList<ActionSlot>> lines;
    if (fitsOneLine(buttons, width, font)) {
        lines = {buttons};
    } else {
        QList<ActionSlot> test;
        QList<ActionSlot> rest;
        for (const ActionSlot& slot : buttons)
            (slot.kind == ActionSlot::Kind::test ? test : rest).append(slot);
        // Without a test button, rest is the full set that has just failed, so the buttons go
        // straight to one line each.
        if (!test.isEmpty() && fitsOneLine(rest, width, font)) {
            lines = {test, rest};
        } else {
            // A line of one button spans the full width whatever its flex.
            for (const ActionSlot& slot : test + rest)
                lines.append({slot});
        }
    }
    QList<PlacedAction> placed;
    qreal top = 0;
    for (const QList<ActionSlot>& line : lines) {
        placeLine(line, width, top, rowHeight, placed);
        top += rowHeight + kGap;
    }
    return placed;
}

} // namespace kestro
