#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "presentation/widgets/player_sheet/player_sheet_rules.h"

namespace kestro {

class DownloadManager;
class SourceRepository;

// A download row's height: 64 scaled by the text scale, held between 1 and 1.5.
double queueDownloadRowHeight(double textScale);

// Requests the downloads of the picked queue items one after another: an item without a
// source id or path, or whose source is gone, is skipped. Runs after the sheet closed.
QCoro::Task<> downloadQueueItems(std::vector<PlayerMediaItem> items, SourceRepository& sources,
                                 DownloadManager& downloads);

// The queue download sheet's view model: a snapshot of the play queue's items with the state
// of their downloads, taken when the sheet opens, and the selection over them. The rows never
// change while the sheet is open; the selection is its own list, so a toggle moves no focus.
class QueueDownloadSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Maps of "title", "number", "isCurrent", "thumbnailUrl", "mediaRef", "status" ("" without
    // a download, else its wire name), "percent" and "selectable".
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // One bool per row.
    Q_PROPERTY(QVariantList selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(int currentIndex READ currentIndex CONSTANT)
    Q_PROPERTY(int focusIndex READ focusIndex CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle CONSTANT)
    Q_PROPERTY(bool anySelectable READ anySelectable CONSTANT)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY selectionChanged)
    // "3 selected"; "" with none.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // "Download 3 items", or "Select items to download".
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY selectionChanged)
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
public:
    explicit QueueDownloadSheetModel(QObject* parent = nullptr);

    // Reads the play queue and downloads of its engine's registry.
    void classBegin() override;
    void componentComplete() override {}

    QVariantList rows() const { return rows_; }
    QVariantList selection() const;
    int currentIndex() const { return selection_.currentIndex(); }
    int focusIndex() const { return selection_.focusIndex(); }
    QString subtitle() const { return subtitle_.value_or(QString()); }
    bool hasSubtitle() const { return subtitle_.has_value(); }
    bool anySelectable() const { return selection_.anySelectable(); }
    bool allSelected() const { return selection_.allSelected(); }
    int pickedCount() const { return selection_.pickedCount(); }
    QString selectedText() const;
    QString buttonText() const;
    double rowHeight() const { return queueDownloadRowHeight(1); }

    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectFromCurrent();
    // Starts the requests for the picked rows; the sheet closes before it calls this.
    Q_INVOKABLE void download();

    const QueueDownloadSelection& state() const { return selection_; }

signals:
    void selectionChanged();

private:
    QueueDownloadSelection selection_{{}, -1};
    std::optional<QString> subtitle_;
    QVariantList rows_;
};

} // namespace kestro
