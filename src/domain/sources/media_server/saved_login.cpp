/*
 * Judges from a request's path and status whether the server still honours the saved login. The
 * path is first reduced to a plain lower-case form and compared with the exempt endpoints. Only an
 * answer from a path outside that set can count for or against the login.
 */
#include "domain/sources/media_server/saved_login.h"

#include <QStringList>
#include <QStringView>

namespace kestro {

namespace {

// "/items/<id>/images", alone or followed by "/": an item's images.
bool isItemImagesPath(QStringView path) {
    const QStringView items = u"/items/";
    if (!path.startsWith(items))
        return false;
    // An index of 7 means an empty id and -1 means no further slash; both are refused. For
    // "/items/42/images/primary" the index is 9 and the rest is "/images/primary".
    const qsizetype idEnd = path.indexOf(u'/', items.size());
    if (idEnd <= items.size())
        return false;
    const QStringView rest = path.mid(idEnd);
    const QStringView images = u"/images";
    return rest.startsWith(images) && (rest.size() == images.size() || rest[images.size()] == u'/');
}

bool saysNothingAboutSavedLogin(const QString& requestPath) {
    QStringView view(requestPath);
    const qsizetype query = view.indexOf(u'?');
    if (query >= 0)
        view = view.left(query);
    QString path = view.toString().toLower();
    // Removes five characters, not six, to keep the slash: "/emby/System/Ping?x=1" ends up as
    // "/system/ping".
    if (path.startsWith(QLatin1String("/emby/")))
        path.remove(0, 5);
    // The size test keeps a lone "/" from being cut to nothing.
    while (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    static const QStringList exempt{
        QStringLiteral("/system/info/public"), QStringLiteral("/system/ping"),
        QStringLiteral("/users/public"), QStringLiteral("/users/authenticatebyname"),
        QStringLiteral("/sessions/logout")};
    return exempt.contains(path) || path.startsWith(QLatin1String("/branding/")) ||
           isItemImagesPath(path);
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
    // Must come before the status tests: a 401 for a mistyped password at sign-in would otherwise
    // count as a rejection of the saved login.
    if (!holdsSavedLogin || !status || saysNothingAboutSavedLogin(path))
        return SavedLoginVerdict::none;
    if (*status == 401 || *status == 403)
        return SavedLoginVerdict::rejected;
    if (*status >= 200 && *status <= 299)
        return SavedLoginVerdict::accepted;
    return SavedLoginVerdict::none;
}

} // namespace kestro
