#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <string>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "core/storage/app_storage.h"
#include "support/encoded_image.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// PNG bytes of a plain image of the given size.
inline std::string pngBytes(int width, int height, QColor color = Qt::darkCyan) {
    return plainImageBytes(QSize(width, height), color).toStdString();
}

// The XDG folders in a private temporary folder, and the manager on the platform's paths
// inside them: files under cache/Kestro/kestroImageCache, the index next to that folder.
class ImageCacheTest : public TempDirTest {
protected:
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};

    QString folder() const { return xdg.appCacheDir() + QStringLiteral("/kestroImageCache"); }
    QString indexPath() const { return xdg.appCacheDir() + QStringLiteral("/kestroImageCache.db"); }
    QStringList folderEntries() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static std::unique_ptr<KestroImageCacheManager> makeManager() {
        return std::make_unique<KestroImageCacheManager>();
    }
};

} // namespace kestro::test
