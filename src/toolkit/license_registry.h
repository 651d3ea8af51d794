#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "toolkit/toolkit_export.h"

namespace kestro {

// Licence texts of bundled components, shown by the licences page. Texts are produced
// lazily, when the page asks for them. One registry for the process; a test starts from an
// empty one with ScopedInstance<LicenseRegistry>, swapped while no other thread registers.
class KESTRO_TOOLKIT_EXPORT LicenseRegistry {
public:
    struct Entry {
        QStringList packages;
        std::function<QString()> text;
    };

    static void addLicense(QStringList packages, std::function<QString()> text);
    static std::vector<Entry> licenses();

    static LicenseRegistry& instance();

private:
    std::vector<Entry> entries_;
};

} // namespace kestro
