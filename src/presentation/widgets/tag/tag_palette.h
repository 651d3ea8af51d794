#pragma once

#include <QString>
#include <QStringList>

#include "toolkit/timestamp.h"

namespace kestro {

// The colours a tag can take, in the order the pickers show them; a new tag starts red.
const QStringList& tagColorPalette();
inline const QString kDefaultTagColor = QStringLiteral("#EF4444");

// The colour of a tag made in one step from the selector's search: the palette entry at the
// millisecond of the local time, modulo the palette's size.
QString quickCreateTagColor(Timestamp now);

// "1 video", otherwise "<count> videos", in every language.
QString tagUsageText(qint64 count);

} // namespace kestro
