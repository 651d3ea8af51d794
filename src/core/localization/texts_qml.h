#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The text tables' one-pass substitution for QML. Views look texts up with qsTrId, so their
// bindings follow a locale switch, and put values in through `fill`:
//     text: Texts.fill(qsTrId("app.version"), [version])
// Plural texts need no help: qsTrId("tag.showingVideos", count).
class TextsViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The values as plain text (numbers in decimal digits) put into %1, %2, ... at once.
    Q_INVOKABLE QString fill(const QString& text, const QVariantList& values) const;
};

} // namespace kestro
