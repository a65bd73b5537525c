#pragma once

// Helpers shared by the engine's source files; not part of its interface.
#include <QDateTime>
#include <QString>

namespace pellmora {

bool sameName(const QString& a, const QString& b);
QString sqlQuoteName(const QString& name);
QString dateText(const QDateTime& dt);

}  // namespace pellmora
