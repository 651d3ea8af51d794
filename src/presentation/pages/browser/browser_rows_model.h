#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/sources/source_item.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The rows of one folder screen, with what each tile draws: texts made once per listing, the
// selection and the last-played mark. A selection or last-played change touches only those
// roles, so the tiles keep their state.
class BrowserRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BrowserPageModel")
public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        pathRole,
        // "folder", "video", "audio", "image", "document", "subtitle" or "unknown".
        kindRole,
        mediaRefIdRole,
        // Empty when unknown.
        ageTextRole,
        sizeTextRole,
        durationTextRole,
        isSelectedRole,
        isLastPlayedRole,
    };

    explicit BrowserRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new listing of a source's folder; ages are counted up to `now`.
    void setItems(QString sourceId, std::vector<SourceItem> items, Timestamp now);
    void setSelection(const QStringList& selectedPaths);
    void setLastPlayed(const std::optional<QString>& path);

    const std::vector<SourceItem>& items() const { return items_; }
    QStringList paths() const;
    // -1 when no row has the path.
    int indexOf(const QString& path) const;

private:
    struct Texts {
        QString age;
        QString size;
        QString duration;
    };

    QString sourceId_;
    std::vector<SourceItem> items_;
    std::vector<Texts> texts_;
    QHash<QString, int> indexByPath_;
    QSet<QString> selected_;
    std::optional<QString> lastPlayed_;
};

} // namespace kestro
