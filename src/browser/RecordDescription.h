#pragma once

#include <QString>

namespace pellmora {

class TMainDataModule;
class TVolumes;

// The description text keeps at most this many characters.
constexpr int kDescriptionMaxChars = 65534;

// The description of a record as lines ended by CR; leading tabs give a line's depth.
// uncategorised: the label shown for a record without a category. With the
// machine's volumes, a file on a volume that is not plugged in says so.
QString DescriptionText(TMainDataModule& dm, const QString& number,
                        const QString& uncategorised = QStringLiteral("<uncategorised>"),
                        const TVolumes* volumes = nullptr);

}  // namespace pellmora
