#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

// The items of a connection string that carry a password, compared without regard
// to case: the server engine takes a password from each, the configuration keeps none.
const QStringList& PasswordItemNames();
bool IsPasswordItem(const QString& name);

}  // namespace pellmora
