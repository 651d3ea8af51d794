/*
 * Feeds the licences page and the browser of licence texts from the same gathered package list.
 * Both load once through loadGatheredPackages(), which turns a failed read into an empty list, so
 * they still leave their loading state. The page keeps the packages and builds its rows anew
 * whenever QML reads them, adding the engine versions loaded at run time. The browser builds its
 * rows once and keeps a matching list of functions that give the texts when a row is opened.
 */
#include "presentation/pages/settings/licenses_page_model.h"

#include <QPointer>

#include "core/engine_build/engine_versions.h"
#include "core/localization/texts.h"
#include "presentation/pages/settings/url_opener.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/license_registry.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kLicensesPageTag = QStringLiteral("LicensesPage");
// The upstream release of the subtitle font that ships beside the app.
const QString kNotoCjkRelease =
    QStringLiteral("https://github.com/notofonts/noto-cjk/releases/tag/Sans2.004");

QString licenceLine(const GatheredPackage& package) {
    return package.license.isEmpty() ? trId("settings.licenses.licenseInCopyright")
                                     : package.license;
}

} // namespace

QCoro::Task<std::vector<GatheredPackage>> loadGatheredPackages() {
    std::vector<GatheredPackage> packages;
    try {
        // The list is about 2 MB of copyright texts.
        QCoro::Task<std::vector<GatheredPackage>> reading =
            runOn(threadPool(QStringLiteral("LicenceFiles"), 1),
                  [path = gatheredLicencesPath()] { return readGatheredPackages(path); });
        // The wait belongs inside the try block: an exception thrown by the read surfaces here,
        // not where the task was created.
        packages = co_await std::move(reading);
    } catch (const std::exception&) {
        // The page then names the bundled components alone.
        bestEffort(FailureLevel::warning, kLicensesPageTag, QStringLiteral("reading the licences"));
    }
    co_return packages;
}

LicensesPageModel::LicensesPageModel(QObject* parent) : QObject(parent) {}

void LicensesPageModel::start() {
    if (started_)
        return;
    started_ = true;
    spawn(load(), kLicensesPageTag);
}

QCoro::Task<> LicensesPageModel::load() {
    QPointer<LicensesPageModel> self(this);
    QCoro::Task<std::vector<GatheredPackage>> reading = loadGatheredPackages();
    std::vector<GatheredPackage> packages = co_await std::move(reading);
    const SharedFuture<std::optional<EngineVersions>> versions = loadedEngineVersions();
    const std::optional<EngineVersions> loaded = co_await versions;
    // One test after both waits is enough, since nothing between them touches the model.
    if (!self)
        co_return;
    packages_ = std::move(packages);
    // Without loaded versions both strings stay empty, and engineRows() then leaves out the line
    // that names the running version.
    if (loaded) {
        mpvLoaded_ = loaded->mpvVersion;
        // The name is added to FFmpeg's version here, while mpv's is taken as it comes: "7.1" is
        // shown as "FFmpeg 7.1".
        ffmpegLoaded_ = QStringLiteral("FFmpeg ") + loaded->ffmpegVersion;
    }
    loading_ = false;
    emit changed();
}

// The lines are the licence, the detail if there is one, the binaries and the link, in that order.
// With licence "GPL-2+", no detail and the binaries "libmpv2" and "mpv", the text reads "GPL-2+",
// then "libmpv2, mpv", then the link.
QVariantMap LicensesPageModel::rowOf(const GatheredPackage& package, const QString& detail) const {
    const QUrl url = snapshotUrl(package.source, package.version);
    QStringList lines{licenceLine(package)};
    if (!detail.isEmpty())
        lines << detail;
    lines << package.binaries.join(QStringLiteral(", ")) << url.toString();
    return {{QStringLiteral("title"), package.source + QLatin1Char(' ') + package.version},
            {QStringLiteral("lines"), lines.join(QLatin1Char('\n'))},
            {QStringLiteral("url"), url.toString()}};
}

QVariantList LicensesPageModel::engineRows() const {
    QVariantList rows;
    // Looping over the names first puts mpv before ffmpeg whatever their order in packages_. A
    // name that is not in the list simply adds no row.
    for (const char* source : {"mpv", "ffmpeg"}) {
        for (const GatheredPackage& package : packages_) {
            if (package.source != QLatin1String(source))
                continue;
            const QString loaded = package.source == QStringLiteral("mpv") ? mpvLoaded_ : ffmpegLoaded_;
            rows << rowOf(package, loaded.isEmpty() ? QString()
                                                    : trId("settings.licenses.loadedNow", {loaded}));
        }
    }
    return rows;
}

QVariantList LicensesPageModel::libraryRows() const {
    QVariantList rows;
    for (const GatheredPackage& package : packages_) {
        // The two packages that engineRows() shows are left out here, so none appears twice on the
        // page. The rest keep the order of the gathered list.
        if (package.engine && package.source != QStringLiteral("mpv") &&
            package.source != QStringLiteral("ffmpeg"))
            rows << rowOf(package, QString());
    }
    return rows;
}

QString LicensesPageModel::offerText() const {
    return licenceSourceOffer();
}

QString LicensesPageModel::fontUrl() const {
    return kNotoCjkRelease;
}

void LicensesPageModel::open(const QString& url) {
    // Asked at once: a link either goes to another application now or not at all.
    const bool handed = UrlOpener::instance().open(QUrl(url));
    if (!handed)
        registryOf(this).read(routerProvider)
            .snackBars()
            .show({.text = trId("settings.licenses.noLinkHandler")});
}

void LicensesPageModel::openAllLicences() {
    registryOf(this).read(routerProvider)
        .pushPage(RouteComponent::ofType(QStringLiteral("LicenceBrowserPage")));
}

LicenceBrowserModel::LicenceBrowserModel(QObject* parent) : QObject(parent) {}

void LicenceBrowserModel::start() {
    if (started_)
        return;
    started_ = true;
    spawn(load(), kLicensesPageTag);
}

QCoro::Task<> LicenceBrowserModel::load() {
    QPointer<LicenceBrowserModel> self(this);
    QCoro::Task<std::vector<GatheredPackage>> reading = loadGatheredPackages();
    std::vector<GatheredPackage> packages = co_await std::move(reading);
    if (!self)
        co_return;
    // rows_ and texts_ must grow together, one entry each, because openRow() uses a row's index
    // for both. The bundled components come first, then the gathered packages.
    for (const LicenseRegistry::Entry& entry : LicenseRegistry::licenses()) {
        rows_ << QVariantMap{{QStringLiteral("title"), entry.packages.join(QStringLiteral(", "))},
                             {QStringLiteral("subtitle"), trId("settings.licenses.bundledComponents")}};
        // The function itself is stored, not its result, so a bundled text is not produced until
        // its row is opened.
        texts_.push_back(entry.text);
    }
    for (const GatheredPackage& package : packages) {
        rows_ << QVariantMap{{QStringLiteral("title"), package.source + QLatin1Char(' ') + package.version},
                             {QStringLiteral("subtitle"), licenceLine(package)}};
        texts_.push_back([text = package.copyright] { return text; });
    }
    loading_ = false;
    emit changed();
}

void LicenceBrowserModel::openRow(int index) {
    // texts_ is empty until the load has finished, so early calls return here. For a valid row the
    // stored function is called below, when the dialog's arguments are built.
    if (index < 0 || index >= static_cast<int>(texts_.size()))
        return;
    registryOf(this).read(routerProvider)
        .openModal(RouteComponent::ofType(
            QStringLiteral("LicenceTextDialog"),
            {{QStringLiteral("title"), rows_.at(index).toMap().value(QStringLiteral("title"))},
             {QStringLiteral("text"), texts_.at(static_cast<std::size_t>(index))()}}));
}

} // namespace kestro
