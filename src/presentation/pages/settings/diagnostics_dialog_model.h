#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class ProviderContainer;

// The diagnostics dialog: the engine-log switch, the ways into the crash records and the
// share, and the credential storage and remote switches lines.
class DiagnosticsDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool engineLogEnabled READ engineLogEnabled NOTIFY changed)
    Q_PROPERTY(QString credentialLabel READ credentialLabel NOTIFY changed)
    Q_PROPERTY(QString remoteSwitchesLabel READ remoteSwitchesLabel NOTIFY changed)

public:
    explicit DiagnosticsDialogModel(QObject* parent = nullptr);

    bool engineLogEnabled() const;
    QString credentialLabel() const;
    QString remoteSwitchesLabel() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void setEngineLog(bool enabled);
    Q_INVOKABLE void openCrashRecords();
    Q_INVOKABLE void openShare();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> storeEngineLog(bool enabled);
    bool started_ = false;
};

// The stored exit records, newest first, read once when the dialog opens.
class CrashRecordsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Objects with "title", "subtitle" and "severity" ("error", "warning" or "muted").
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit CrashRecordsModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QVariantList rows() const { return rows_; }

    Q_INVOKABLE void start();
    // Opens the record's detail; the records dialog closes itself first.
    Q_INVOKABLE void openDetail(int index);

private:
    QCoro::Task<> load();

signals:
    void changed();

private:
    bool loading_ = true;
    QVariantList rows_;
    QVariantList details_;
    bool started_ = false;
};

// One record's decoded text, read off the UI thread once when the detail opens.
class CrashDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString decodedTextPath MEMBER decodedTextPath_ NOTIFY pathChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Empty when there is no text or it could not be read.
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit CrashDetailModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QString text() const { return text_; }

    Q_INVOKABLE void start();

signals:
    void changed();
    void pathChanged();

private:
    QCoro::Task<> load();

    QString decodedTextPath_;
    bool loading_ = true;
    QString text_;
    bool started_ = false;
};

} // namespace kestro
