#include "source_item.h"

#include "core/formatting/file_extensions.h"

namespace kestro {

SourceItem SourceItem::fromFile(QString title, QString path, std::optional<QString> parentPath,
                                std::optional<qint64> size, std::optional<Timestamp> modifiedAt) {
    SourceItem item;
    item.id = path;
    item.type = mediaTypeOfFileName(title);
    item.title = std::move(title);
    item.path = std::move(path);
    item.parentPath = std::move(parentPath);
    item.size = size;
    item.modifiedAt = std::move(modifiedAt);
    return item;
}

SourceItem SourceItem::folder(QString title, std::optional<QString> parentPath, QString path,
                              std::optional<Timestamp> modifiedAt) {
    SourceItem item;
    item.id = path;
    item.title = std::move(title);
    item.path = std::move(path);
    item.parentPath = std::move(parentPath);
    item.type = MediaType::folder;
    item.modifiedAt = std::move(modifiedAt);
    return item;
}

} // namespace kestro
