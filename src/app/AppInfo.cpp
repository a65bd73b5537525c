/*
 * Builds the version text from the version compiled in, with build marks added, and finds the path
 * of a language file.
 */
#include "app/AppInfo.h"

#include <QDir>
#include <QStringList>

namespace pellmora {

const char* const kAppTitle = "Pellmora";

QString VersionText() {
    // Four fields of the version compiled in; empty when there is none.
    const QString v = QString(PELLMORA_VERSION_TEXT);
    return v.split('.').size() == 4 ? v : QString();
}

QString VersionTextWithFlags(unsigned flags) {
    QString text = VersionText();
    const struct {
        unsigned flag;
        const char* name;
    } marks[] = {{1, " Debug"},
                 {2, " Pre Release"},
                 {4, " Patched"},
                 {8, " Private Build"},
                 {32, " Special Build"}};
    for (const auto& m : marks)
        if (flags & m.flag) text += m.name;
    return text;
}

QString ResolveLangFilePath(const QString& langFile, const QString& languagesFolder) {
    if (langFile.isEmpty()) return QString();
    // Any '/' counts as naming a folder. A bare name such as "de.lng" with the folder "/opt/l"
    // becomes "/opt/l/de.lng", with the slash added only when it is missing.
    if (langFile.contains('/') || QDir::isAbsolutePath(langFile)) return langFile;
    QString folder = languagesFolder;
    if (!folder.endsWith('/')) folder += '/';
    return folder + langFile;
}

}  // namespace pellmora
