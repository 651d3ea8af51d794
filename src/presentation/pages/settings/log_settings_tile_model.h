#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class ProviderContainer;

// The debug-log row: the log files' size, and its options dialog's five actions (view,
// export, copy, clear, diagnostics), each with its notice.
class LogSettingsTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)

public:
    explicit LogSettingsTileModel(QObject* parent = nullptr);

    QString subtitle() const;
    bool exporting() const { return exporting_; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void openOptions();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> measure();
    QCoro::Task<> readExportPlace();
    QCoro::Task<> showOptions();
    QCoro::Task<> exportLogs();
    QCoro::Task<> copyLogs();
    QCoro::Task<> confirmAndClear();
    void notify(const QString& text, bool failed);

    QString sizeText_;
    bool exporting_ = false;
    bool exportsInDocuments_ = false;
    bool started_ = false;
};

// The log viewer's text: the recent lines, read once when the viewer opens.
class LogViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit LogViewerModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QString text() const { return text_; }

    Q_INVOKABLE void start();

signals:
    void changed();

private:
    QCoro::Task<> load();

    bool loading_ = true;
    QString text_;
    bool started_ = false;
};

} // namespace kestro
