#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pellmora {

class IniFile;
class Prompter;

// Named workspaces: files "<name>.ws" in a folder, holding a layout and, when the
// configuration asks for it, the appearance.
class TWorkspaceStore {
public:
    // folder: read at every use, so that a changed preference applies at once.
    TWorkspaceStore(Prompter& prompter, std::function<QString()> folder);

    QString Folder() const { return folder_(); }
    // The workspace names: plain, writable, not hidden files with the extension ".ws",
    // sorted without regard to case.
    QStringList List() const;
    // The file of a name; empty for a name that is not a plain file name.
    QString FileOf(const QString& name) const;
    bool Exists(const QString& name) const;

    enum class SaveResult { Nothing, Cancelled, Saved, Failed };
    // Saves under name: nothing for an empty name; an existing file is written only
    // after OK to "Overrite workspace?". write puts its sections into the file; every
    // other section and key of an existing file stays.
    SaveResult Save(const QString& name, const std::function<void(IniFile&)>& write);
    // Reads a workspace; false (and read is not called) when its file is missing.
    bool Load(const QString& name, const std::function<void(const IniFile&)>& read) const;
    // True when the file existed and is gone.
    bool Delete(const QString& name);

private:
    Prompter& prompter_;
    std::function<QString()> folder_;
};

}  // namespace pellmora
