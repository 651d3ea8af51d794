#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "presentation/pages/settings/licence_catalogue.h"

namespace kestro {

// The licences page: the engine's packages (mpv, FFmpeg and what libmpv links directly) with
// their exact Debian versions, licences and source archives, read from the gathered list off
// the UI thread; links go to the process's URL opener.
class LicensesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Objects with "title", "lines" (the subtitle) and "url".
    Q_PROPERTY(QVariantList engineRows READ engineRows NOTIFY changed)
    Q_PROPERTY(QVariantList libraryRows READ libraryRows NOTIFY changed)
    Q_PROPERTY(QString offerText READ offerText CONSTANT)
    Q_PROPERTY(QString fontUrl READ fontUrl CONSTANT)

public:
    explicit LicensesPageModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QVariantList engineRows() const;
    QVariantList libraryRows() const;
    QString offerText() const;
    QString fontUrl() const;

    Q_INVOKABLE void start();
    // Hands the link to another application; when none takes it, a plain snack bar says so,
    // unless the page was left meanwhile.
    Q_INVOKABLE void open(const QString& url);
    Q_INVOKABLE void openAllLicences();

signals:
    void changed();

private:
    QCoro::Task<> load();
    QVariantMap rowOf(const GatheredPackage& package, const QString& detail) const;

    bool loading_ = true;
    std::vector<GatheredPackage> packages_;
    QString mpvLoaded_;
    QString ffmpegLoaded_;
    bool started_ = false;
};

// Every licence the app carries: the registry's bundled components, then each gathered package
// with its whole copyright text.
class LicenceBrowserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Objects with "title" and "subtitle".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit LicenceBrowserModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    QVariantList rows() const { return rows_; }

    Q_INVOKABLE void start();
    // Shows the row's whole text.
    Q_INVOKABLE void openRow(int index);

signals:
    void changed();

private:
    QCoro::Task<> load();

    bool loading_ = true;
    QVariantList rows_;
    std::vector<std::function<QString()>> texts_;
    bool started_ = false;
};

// Reads the gathered packages on a pool; an unreadable file gives none and is logged.
QCoro::Task<std::vector<GatheredPackage>> loadGatheredPackages();

} // namespace kestro
