#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The "Manage Tags" screen: every tag with its colour and usage, a create dialog, and per row
// a menu to edit or delete the tag. The list follows the tag manager, which reloads after
// every change.
class TagManagementPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Maps of "id", "name", "colorHex" and "usageText", in the manager's order.
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)

public:
    explicit TagManagementPageModel(QObject* parent = nullptr);

    bool loading() const;
    QVariantList tags() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void openCreateDialog();
    // The row's menu: Edit (focused first) or Delete.
    Q_INVOKABLE void openRowMenu(const QString& tagId);

    QCoro::Task<> showRowMenu(QString tagId);
    QCoro::Task<> deleteTag(QString tagId, QString name);

signals:
    void changed();

private:
    void openEditDialog(const QString& tagId, const QString& name, const QString& color);
    bool started_ = false;
};

} // namespace kestro
