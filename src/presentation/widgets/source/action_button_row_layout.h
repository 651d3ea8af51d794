#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

namespace kestro {

// One button of a source form's action row: its label, whether it may show a leading icon or
// spinner, and its share of a line.
struct ActionSlot {
    enum class Kind { cancel, test, save };
    Kind kind;
    QString label;
    bool hasLeading;
    int flex;
};

struct PlacedAction {
    ActionSlot::Kind kind;
    QRectF rect;
    bool operator==(const PlacedAction&) const = default;
};

// The width a labelled form button needs: its label on one line in `font` at weight 700, two
// paddings of 20 and, with a leading item, the icon (font size + 4) and its gap of 8, rounded up.
qreal formButtonWidth(const QFont& font, const QString& label, bool hasLeading);

// Lays the buttons (cancel, then test and save when present) into lines of width `width` with
// buttons `rowHeight` tall and 16 between them: all on one line when every label fits its
// flex share; else test alone above cancel and save; else one line each as test, cancel,
// save. `font` carries the button's pixel size.
QList<PlacedAction> layoutActionRow(const QList<ActionSlot>& buttons, qreal width, qreal rowHeight,
                                    const QFont& font);

} // namespace kestro
