#pragma once

#include <QColor>
#include <QCoroTask>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kestro {

class AppRouter;

// One row of a TV menu.
struct TVMenuEntry {
    QVariant value; // what the menu answers when the row is chosen
    QString label;
    QString icon;                // an icon name of the icon set; empty for none
    std::optional<QColor> color; // text and icon colour (a delete action's red)
    bool selected = false;       // the current choice: bold, a check mark, the first focus
    bool dividerBefore = false;  // a divider line above the row
};

// The row that has the focus when the menu opens: the first selected one, else the first.
int initialTVMenuRow(const QList<TVMenuEntry>& entries);

// Opens a focus-friendly menu of `entries` as a modal route over the router's current route
// and completes with the chosen row's value, or none when the menu was dismissed (a back key,
// a tap outside). `backgroundColor` defaults to the theme's card colour.
QCoro::Task<std::optional<QVariant>> showTVMenu(AppRouter& router, QList<TVMenuEntry> entries,
                                                QString title = {},
                                                std::optional<QColor> backgroundColor = {});

// TV menus for QML, as the QML singleton `TVMenus` (TVMenuButton opens its menu through it).
class TVMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // `entries` are objects with the fields of TVMenuEntry ("value", "label", "icon", "color",
    // "selected", "dividerBefore"); `backgroundColor` may be undefined. `onSelected` runs with
    // the chosen value, and not at all when the menu is dismissed.
    Q_INVOKABLE void open(const QVariantList& entries, const QString& title,
                          const QVariant& backgroundColor, const QJSValue& onSelected);
};

} // namespace kestro
