#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class ProviderContainer;

// The credential storage dialog: the vault's label and key sentence, and the migration notice
// while a migration time exists. Redrawn as the vault status or the time changes.
class CredentialStorageDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
    Q_PROPERTY(QString introText READ introText NOTIFY changed)
    Q_PROPERTY(bool showsNotice READ showsNotice NOTIFY changed)

public:
    explicit CredentialStorageDialogModel(QObject* parent = nullptr);

    QString currentText() const;
    QString introText() const;
    bool showsNotice() const;

    Q_INVOKABLE void start();
    // The body was scrolled to its end, or fits: the notice counts as read.
    Q_INVOKABLE void reachedEnd();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    bool started_ = false;
};

} // namespace kestro
