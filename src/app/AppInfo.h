#pragma once

#include <QString>

namespace pellmora {

// Application title (taskbar and message-box captions).
extern const char* const kAppTitle;

// "%d.%d.%d.%d" of the program's version; the flags form adds the build marks.
QString VersionText();
QString VersionTextWithFlags(unsigned flags);

// The language file of LangFile: used as it is when it names a folder, else
// looked up in the languages folder.
QString ResolveLangFilePath(const QString& langFile, const QString& languagesFolder);

}  // namespace pellmora
