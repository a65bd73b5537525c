/*
 * Keeps named workspaces as INI files with the extension ".ws" in a folder that the folder
 * callback supplies afresh on each call. FileOf turns a name into a path inside that folder and
 * refuses anything that could leave it, and Exists, Save, Load and Delete all go through it. Save
 * and Load pass an IniFile to a caller's callback, which writes or reads the sections. The store
 * itself does only the file checks, the overwrite question and the error messages through the
 * prompter.
 */
#include "browser/Workspaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "app/IniFile.h"
#include "app/Prompter.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Three characters long: List cuts that many characters from the end of a matching file name.
constexpr char kExt[] = ".ws";

// Read-only, hidden and special files are not workspaces.
bool isPlainWritableFile(const QFileInfo& fi) {
    // Symbolic links are left out even when they point at a plain file, and only the owner's write
    // permission is checked.
    return fi.isFile() && !fi.isSymLink() && !fi.isHidden() &&
           fi.permission(QFileDevice::WriteOwner);
}

}  // namespace

TWorkspaceStore::TWorkspaceStore(Prompter& prompter, std::function<QString()> folder)
    : prompter_(prompter), folder_(std::move(folder)) {}

QStringList TWorkspaceStore::List() const {
    QStringList names;
    const QDir dir(Folder());
    if (Folder().isEmpty() || !dir.exists()) return names;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName();
        // The match ignores case, so "Home.WS" lists as "Home". A file named just ".ws" is skipped
        // because nothing would be left of its name.
        if (!name.endsWith(kExt, Qt::CaseInsensitive) || name.size() <= 3) continue;
        if (!isPlainWritableFile(fi)) continue;
        names << name.left(name.size() - 3);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString TWorkspaceStore::FileOf(const QString& name) const {
    // A name is a file name in the folder, never a path out of it.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        name.contains('\\') || name.contains(QChar(0)))
        return QString();
    // Joined by hand: QDir takes a name starting with ":" for one of Qt's resources.
    const QString folder = Folder().isEmpty() ? QString(".") : Folder();
    return QDir::cleanPath(folder + '/' + name + kExt);
}

bool TWorkspaceStore::Exists(const QString& name) const {
    const QString file = FileOf(name);
    // An empty path means the name was refused, so a bad name is reported as not existing and is
    // never looked up on disk.
    return !file.isEmpty() && QFileInfo(file).isFile();
}

TWorkspaceStore::SaveResult TWorkspaceStore::Save(const QString& name,
                                                  const std::function<void(IniFile&)>& write) {
    if (name.isEmpty()) return SaveResult::Nothing;
    const QString file = FileOf(name);
    if (file.isEmpty()) {
        prompter_.message(QString("\"%1\" cannot be used as a workspace name.").arg(name),
                          "Error...", MsgIcon::Error);
        return SaveResult::Failed;
    }
    // The folder, with any missing parents, is made only after the name has passed, so a refused
    // name creates nothing.
    if (!QDir().mkpath(Folder())) {
        qCWarning(lcBrowser) << "cannot create the workspaces folder" << Folder();
        prompter_.message(QString("Cannot create the folder %1.").arg(Folder()), "Error...",
                          MsgIcon::Error);
        return SaveResult::Failed;
    }
    if (QFileInfo::exists(file) &&
        prompter_.message("Overrite workspace?", "Question...", MsgIcon::Question,
                          MsgButtons::OkCancel) != Answer::Ok)
        return SaveResult::Cancelled;
    IniFile ini;
    // The existing file is loaded first and the result is ignored, so a new file starts empty and
    // an old one keeps every section that write leaves alone.
    ini.load(file);
    write(ini);
    // Written through a temporary file renamed over the old one.
    if (!ini.save(file)) {
        qCWarning(lcBrowser) << "cannot write the workspace file" << file;
        prompter_.message(QString("Cannot write the workspace file %1.").arg(file), "Error...",
                          MsgIcon::Error);
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

bool TWorkspaceStore::Load(const QString& name,
                           const std::function<void(const IniFile&)>& read) const {
    // A missing file returns false without a log line; only a file that exists but cannot be
    // loaded is logged.
    if (!Exists(name)) return false;
    IniFile ini;
    if (!ini.load(FileOf(name))) {
        qCWarning(lcBrowser) << "cannot read the workspace file" << FileOf(name);
        return false;
    }
    read(ini);
    return true;
}

bool TWorkspaceStore::Delete(const QString& name) {
    if (!Exists(name)) return false;
    const QFileInfo fi(FileOf(name));
    if (!fi.permission(QFileDevice::WriteOwner)) return false;  // a read-only file stays
    if (!QFile::remove(fi.filePath())) {
        qCWarning(lcBrowser) << "cannot delete the workspace file" << fi.filePath();
        return false;
    }
    return true;
}

}  // namespace pellmora
