#pragma once

#include <QString>

namespace pellmora::bench {

// Writes count synthetic records (titles, tags, categories, 5 KB INFO texts)
// into the catalogue at path, which must be a copy of the template. The last
// `marked` records keep the last-import mark, as after a real import.
void GenerateCatalogue(const QString& path, int count, int marked = 100);

}  // namespace pellmora::bench
