#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <vector>

namespace kestro::test {

// One member of a diagnostics archive as read back: its name, bytes and Unix mode.
struct BundleMember {
    QString name;
    QByteArray bytes;
    quint32 mode = 0;
};

inline std::vector<BundleMember> readBundleZip(const QByteArray& zipBytes) {
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    std::vector<BundleMember> members;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        members.push_back({info.name, file.readAll(), info.externalAttr >> 16});
        file.close();
    }
    return members;
}

// Each marker must not appear plainly, percent-encoded or JSON-escaped.
inline void expectNoBundleMarker(const std::vector<BundleMember>& members,
                                 const QStringList& markers) {
    for (const BundleMember& member : members) {
        for (const QString& marker : markers) {
            for (const QByteArray& form : {marker.toUtf8(), QUrl::toPercentEncoding(marker),
                                           marker.toUtf8().replace("/", "\\/")})
                EXPECT_FALSE(member.bytes.contains(form))
                    << member.name.toStdString() << " holds " << form.toStdString();
        }
    }
}

} // namespace kestro::test
