#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

#include "data/models/download_record.h"

namespace kestro {

class AppRouter;

// One episode the sheet offers: the fields of the download it would request, and the status
// and stored progress of an existing download of it, taken once when the sheet opens.
struct EpisodeSelectItem {
    QString sourceId;
    QString sourceType;
    QString sourcePath;
    QString title;
    std::optional<qint64> fileSize;
    QString mediaRefId;
    QString seriesId;
    QString seasonId;
    qint64 episodeNumber = 0;
    std::optional<DownloadStatus> downloadStatus;
    std::optional<double> downloadProgress;
    std::optional<QString> seriesName;
    std::optional<qint64> seasonNumber;
    qint64 totalSeasons = 1;
    QString embyItemId;
    std::optional<QString> imageUrl;

    // Not yet downloaded, paused or failed: it may be chosen.
    bool selectable() const;
    // The request with the same field values.
    DownloadRequest toRequest() const;

    bool operator==(const EpisodeSelectItem&) const = default;
};

// The grid's columns at a screen width: (width − 40) / 56, held between 5 and 10.
int episodeGridColumns(double screenWidth);

// The sheet's selection: indices in the order they were added.
class EpisodeSelection {
public:
    explicit EpisodeSelection(std::vector<EpisodeSelectItem> items) : items_(std::move(items)) {}

    const std::vector<EpisodeSelectItem>& items() const { return items_; }
    const std::vector<int>& selected() const { return selected_; }
    bool anySelectable() const;
    bool allSelected() const;
    bool isSelected(int index) const;
    // A selectable tile: removed when chosen, else added at the end.
    void toggle(int index);
    // All selected: none; otherwise every selectable episode in list order.
    void toggleAll();
    // The chosen items in the order they were chosen, selectable ones only.
    std::vector<EpisodeSelectItem> chosen() const;
    qint64 totalSize() const;

private:
    std::vector<EpisodeSelectItem> items_;
    std::vector<int> selected_;
};

// The sheet's view model, made by `showEpisodeSelectSheet` and handed to EpisodeSelectSheet.qml.
class EpisodeSelectSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showEpisodeSelectSheet")
    // "Series · Season 1".
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    // Maps of "number" and "progress" (-1 while unknown), one per episode; fixed while the
    // sheet is open, so a toggle rebuilds no tile.
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    // Each tile's look: "completed", "active", "selected" or "plain".
    Q_PROPERTY(QStringList looks READ looks NOTIFY selectionChanged)
    Q_PROPERTY(bool anySelectable READ anySelectable CONSTANT)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString selectAllLabel READ selectAllLabel NOTIFY selectionChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY selectionChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY selectionChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY selectionChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)
public:
    using Confirm = std::function<void(std::vector<EpisodeSelectItem>)>;

    EpisodeSelectSheetModel(std::vector<EpisodeSelectItem> items, Confirm confirm,
                            QString seasonLabel, QString seriesTitle, QObject* parent = nullptr);

    QString subtitle() const { return subtitle_; }
    QVariantList tiles() const;
    QStringList looks() const;
    bool anySelectable() const { return selection_.anySelectable(); }
    bool allSelected() const { return selection_.allSelected(); }
    QString selectAllLabel() const;
    QString badgeText() const;
    QString totalText() const;
    QString buttonText() const;
    bool canConfirm() const { return !selection_.selected().empty(); }
    const EpisodeSelection& selection() const { return selection_; }

    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE int columnsFor(double screenWidth) const { return episodeGridColumns(screenWidth); }
    // Hands the chosen episodes to the opener once; the sheet closes itself.
    Q_INVOKABLE void confirm();

signals:
    void selectionChanged();

private:
    EpisodeSelection selection_;
    Confirm confirm_;
    QString subtitle_;
    bool confirmed_ = false;
};

// Opens the sheet as a modal route; completes when it closes. `confirm` runs at most once, with
// a non-empty list, and is not awaited.
QCoro::Task<> showEpisodeSelectSheet(AppRouter& router, std::vector<EpisodeSelectItem> items,
                                     EpisodeSelectSheetModel::Confirm confirm, QString seasonLabel,
                                     QString seriesTitle);

} // namespace kestro
