/*
 * Turns each QML value into text, in list order, and hands the list to fillText().
 */
#include "core/localization/texts_qml.h"

#include "core/localization/texts.h"

namespace kestro {

QString TextsViewModel::fill(const QString& text, const QVariantList& values) const {
    QStringList plain;
    plain.reserve(values.size());
    for (const QVariant& value : values)
        plain.append(value.toString());
    return fillText(text, plain);
}

} // namespace kestro
