/*
 * Finds, reads and picks the start-up tips. TipsFileCandidates lists the user's tips file and then
 * the shared copy, ReadTips takes the first of them that exists, and PickTip chooses one line
 * using a random number the caller supplies.
 */
#include "app/Guide.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/AppPaths.h"

namespace pellmora {

QStringList TipsFileCandidates(const AppPaths& paths) {
    const QString shared = paths.resourceDir() + QFileInfo(paths.tipsFile()).fileName();
    // The shared copy is listed only when its path differs from the user's path.
    return shared == paths.tipsFile() ? QStringList{shared} : QStringList{paths.tipsFile(), shared};
}

QStringList ReadTips(const QStringList& candidates) {
    for (const QString& file : candidates) {
        if (!QFileInfo::exists(file)) continue;
        QFile f(file);
        // A file that exists but cannot be opened ends the search with no tips; the next candidate
        // is not tried.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList tips;
        // Lines end in CR LF, LF or CR, whichever system wrote the file.
        static const QRegularExpression lineEnd("\\r\\n|\\r|\\n");
        for (const QString& line : QString::fromUtf8(f.readAll()).split(lineEnd)) {
            const QString tip = line.trimmed();
            if (!tip.isEmpty()) tips << tip;
        }
        return tips;
    }
    return {};
}

QString PickTip(const QStringList& tips, const QString& homeSite, quint32 random) {
    if (tips.isEmpty()) return "Don't forget to visit homepage at " + homeSite;
    // Modulo maps any 32-bit value onto an index; e.g. random 7 with 3 tips gives tips[1].
    return tips[qsizetype(random % quint32(tips.size()))];
}

}  // namespace pellmora
