#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "router/app_route.h"

namespace kestro {

class TagSelectorSheetModel;

// The state of the two tag naming dialogs. The edit dialog ("edit") of the tag management page
// saves the trimmed name and colour (a new tag when `tagId` is empty, else that tag), closes
// and says "Tag updated" in both cases; Save needs a name. The create dialog ("create") of the
// selector sheet makes a tag and hands it to `sheet`, which gets it even when the dialog was
// closed meanwhile; Create is enabled with an empty name and then does nothing. A failure
// leaves the dialog open with its input and reaches the spawn log.
class TagDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::AppRoute* route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString tagId READ tagId WRITE setTagId NOTIFY changed)
    Q_PROPERTY(QObject* sheet READ sheet WRITE setSheet NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString selectedColor READ selectedColor WRITE setSelectedColor NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString previewName READ previewName NOTIFY changed)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)

public:
    explicit TagDialogModel(QObject* parent = nullptr);

    AppRoute* route() const { return route_; }
    void setRoute(AppRoute* route);
    const QString& mode() const { return mode_; }
    void setMode(const QString& mode);
    const QString& tagId() const { return tagId_; }
    void setTagId(const QString& id);
    QObject* sheet() const;
    void setSheet(QObject* sheet);
    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& selectedColor() const { return selectedColor_; }
    // An empty colour keeps the default.
    void setSelectedColor(const QString& color);
    bool busy() const { return busy_; }
    bool canSubmit() const;
    // The name as typed, or "Example" while it is empty.
    QString previewName() const;
    QStringList palette() const;

    // Save or Create.
    Q_INVOKABLE void submit();
    QCoro::Task<> save();
    QCoro::Task<> createTag();

signals:
    void changed();

private:
    bool isShown() const;
    void close(const QVariant& result);
    void setBusy(bool busy);

    QPointer<AppRoute> route_;
    QString mode_ = QStringLiteral("edit");
    QString tagId_;
    QPointer<TagSelectorSheetModel> sheet_;
    QString name_;
    QString selectedColor_;
    bool busy_ = false;
};

} // namespace kestro
