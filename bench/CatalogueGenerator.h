#pragma once

#include <QString>

namespace pellmora::bench {

// The word that about one record in ten carries in its title, alternative
// names, keywords or notes: a search for it lists about 10 % of the rows.
inline constexpr const char* kSearchWord = "lighthouse";

// Writes count synthetic records (titles, tags, categories, people, notes and
// INFO texts in the technical information's line layout with varied values)
// into the catalogue at path, which must be a copy of the template. The last
// `marked` records keep the last-import mark, as after a real import.
void GenerateCatalogue(const QString& path, int count, int marked = 100);

// A realistic INFO text (109 lines or more) for a file of that size and length.
QString RealisticInfoText(quint32 seed, qint64 size, int seconds, const QString& path);

}  // namespace pellmora::bench
