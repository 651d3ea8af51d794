#include "domain/sources/media_server/saved_login.h"

#include <QRegularExpression>

namespace kestro {

namespace {

bool saysNothingAboutSavedLogin(const QString& requestPath) {
    QString path = requestPath.toLower();
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    if (path.startsWith(QLatin1String("/emby/")))
        path.remove(0, 5);
    while (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    static const QStringList exempt{
        QStringLiteral("/system/info/public"), QStringLiteral("/system/ping"),
        QStringLiteral("/users/public"), QStringLiteral("/users/authenticatebyname"),
        QStringLiteral("/sessions/logout")};
    if (exempt.contains(path) || path.startsWith(QLatin1String("/branding/")))
        return true;
    static const QRegularExpression images(QStringLiteral("^/items/[^/]+/images(/|$)"));
    return images.match(path).hasMatch();
}

} // namespace

QString toString(SavedLoginVerdict verdict) {
    switch (verdict) {
    case SavedLoginVerdict::rejected:
        return QStringLiteral("SavedLoginVerdict.rejected");
    case SavedLoginVerdict::accepted:
        return QStringLiteral("SavedLoginVerdict.accepted");
    case SavedLoginVerdict::none:
        break;
    }
    return QStringLiteral("SavedLoginVerdict.none");
}

SavedLoginVerdict savedLoginVerdict(const QString& path, bool holdsSavedLogin,
                                    std::optional<int> status) {
    if (!holdsSavedLogin || !status || saysNothingAboutSavedLogin(path))
        return SavedLoginVerdict::none;
    if (*status == 401 || *status == 403)
        return SavedLoginVerdict::rejected;
    if (*status >= 200 && *status <= 299)
        return SavedLoginVerdict::accepted;
    return SavedLoginVerdict::none;
}

} // namespace kestro
