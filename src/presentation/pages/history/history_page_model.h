#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/history/history_service.h"

namespace kestro {

class ProviderContainer;

// The recent history as the history rows draw it: texts made here, once per change of an
// entry, so that an unchanged row is not redrawn.
class HistoryRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by HistoryPageModel")
public:
    enum Role {
        mediaRefIdRole = Qt::UserRole + 1,
        titleRole,
        subtitleRole,
        thumbnailRole,
        progressRole,
        // The time left, empty for a zero duration.
        remainingTextRole,
        // "watched" or "progress", and its label.
        badgeKindRole,
        badgeLabelRole,
        timeTextRole,
    };

    explicit HistoryRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows keep their delegates while the list holds the same entries in the same order.
    void setEntries(std::vector<HistoryItem> entries);
    const std::vector<HistoryItem>& entries() const { return entries_; }

private:
    struct Texts {
        QString remaining;
        QString badgeKind;
        QString badgeLabel;
        QString time;
        bool operator==(const Texts&) const = default;
    };
    static Texts textsOf(const HistoryItem& entry);

    std::vector<HistoryItem> entries_;
    std::vector<Texts> texts_;
};

// The watch-history screen: the history holder's recent list as rows, or its loading, error
// or empty state; resume, delete and clear-all; the thumbnails the listed entries lack are
// asked for once per loaded list.
class HistoryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::HistoryRowsModel* rows READ rows CONSTANT)
    // Any item of the page's window, for the frame the thumbnail hand-over waits for.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString contentState READ contentState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY changed)
    // A pull-to-refresh is running.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit HistoryPageModel(QObject* parent = nullptr);

    HistoryRowsModel* rows() { return &rows_; }
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QString contentState() const;
    QString errorText() const;
    bool hasEntries() const { return rows_.rowCount() > 0; }
    bool refreshing() const { return refreshing_; }

    Q_INVOKABLE void start();
    // The pull-to-refresh and the error's retry: the next list is handed over again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void resume(int index);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void openMenu(int index);
    Q_INVOKABLE void askClearAll();

signals:
    void changed();
    void viewChanged();
    void refreshingChanged();

private:
    ProviderContainer& container() const;
    void onState();
    QCoro::Task<> refreshHistory();
    QCoro::Task<> enqueueThumbnailsAfterFrame();
    QCoro::Task<> showMenu(HistoryItem entry);
    QCoro::Task<> confirmClearAll();

    HistoryRowsModel rows_;
    QPointer<QQuickItem> view_;
    bool started_ = false;
    bool thumbnailsQueued_ = false;
    bool refreshing_ = false;
};

} // namespace kestro
