#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

class AppPaths;

// The tips file: the user's own first, then the one shipped with the program.
QStringList TipsFileCandidates(const AppPaths& paths);
// The tips of the first file that exists; none when it is unreadable or empty.
QStringList ReadTips(const QStringList& candidates);
// One tip chosen by random; the home-site tip when there are none.
QString PickTip(const QStringList& tips, const QString& homeSite, quint32 random);

}  // namespace pellmora
