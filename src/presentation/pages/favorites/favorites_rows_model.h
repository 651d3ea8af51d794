#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/playlist/playlist_manager.h"
#include "presentation/pages/favorites/favorites_rules.h"

namespace kestro {

// The local favourites as the list rows and grid tiles draw them. Every caption is made here;
// new histories touch only the rows whose drawing changes, so the others are not redrawn.
class FavoritesRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by FavoritesPageModel")
public:
    enum Role {
        mediaRefIdRole = Qt::UserRole + 1,
        titleRole,
        thumbnailRole,
        // The folder path for the list row, empty when none.
        subtitleRole,
        // The folder's name for the grid tile, empty when none.
        folderNameRole,
        durationTextRole,
        // The watched fraction, negative when none.
        progressRole,
        isLastPlayedRole,
        // "watched", "liked" or "progress", and its label.
        badgeKindRole,
        badgeLabelRole,
        addedTextRole,
    };

    explicit FavoritesRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new list, read as rows taken out and rows added at the end, so that the rows that stay
    // keep their delegates (and the focus) across a removal or an undo.
    void setItems(std::vector<PlaylistItemModel> items, const favorites::HistoryMap& histories);
    // Redraws the rows whose captions or marks change under `histories`.
    void setHistories(const favorites::HistoryMap& histories);

    const std::vector<PlaylistItemModel>& items() const { return items_; }
    // -1 when no row has the id.
    int indexOf(const QString& mediaRefId) const;

private:
    struct Texts {
        QString subtitle;
        QString folderName;
        QString durationText;
        double progress = -1;
        bool isLastPlayed = false;
        QString badgeKind;
        QString badgeLabel;
        bool operator==(const Texts&) const = default;
    };

    std::vector<Texts> textsOf(const std::vector<PlaylistItemModel>& items,
                               const favorites::HistoryMap& histories) const;

    std::vector<PlaylistItemModel> items_;
    std::vector<Texts> texts_;
    std::vector<QString> added_;
};

} // namespace kestro
