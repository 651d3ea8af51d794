#include "presentation/widgets/icon/icon_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QResource>

#include "core/logging/debug_console.h"

namespace kestro {

namespace {

struct IconSet {
    QString family;
    QHash<QString, char32_t> codepoints;
};

// The build turns the package's name map into one "name codepoint" line per icon, in the form
// of the font's upstream codepoints file.
QHash<QString, char32_t> readCodepoints() {
    QHash<QString, char32_t> codepoints;
    QFile file(QStringLiteral(":/assets/icons/codepoints"));
    if (!file.open(QIODevice::ReadOnly))
        return codepoints;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        bool ok = false;
        const uint codepoint = fields.size() == 2 ? fields[1].toUInt(&ok, 16) : 0;
        if (ok)
            codepoints.insert(QString::fromLatin1(fields[0]), codepoint);
    }
    return codepoints;
}

const IconSet& iconSet() {
    static const IconSet set = [] {
        IconSet loaded;
        // The font is stored uncompressed, so its data shares the library's bytes and the font
        // engines read it where it lies: added by its resource path, Qt copied it to the heap
        // once for the database and once more for each engine.
        const QResource font(QStringLiteral(":/assets/icons/MaterialIcons-Regular.ttf"));
        const int id = QFontDatabase::addApplicationFontFromData(font.uncompressedData());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            debugConsole(QStringLiteral("[Icon] the icon font could not be loaded"));
        else
            loaded.family = families.first();
        loaded.codepoints = readCodepoints();
        return loaded;
    }();
    return set;
}

} // namespace

QString IconFont::family() {
    return iconSet().family;
}

QString IconFont::glyph(const QString& name) {
    const auto found = iconSet().codepoints.constFind(name);
    if (found == iconSet().codepoints.cend()) {
        debugConsole(QStringLiteral("[Icon] no icon named \"%1\"").arg(name));
        return {};
    }
    const char32_t codepoint = *found;
    return QString::fromUcs4(&codepoint, 1);
}

} // namespace kestro
