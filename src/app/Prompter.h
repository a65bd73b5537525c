#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pellmora {

enum class MsgIcon { None, Error, Warning, Question, Information };

// Button sets of a message box.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

enum class Answer { Ok, Cancel, Yes, No };

// What the catalogue password prompt returned.
struct PasswordAnswer {
    enum Kind { Ok, Cancel, Choose };
    Kind kind = Cancel;
    QString text;
};

// A standard file or folder dialog. filter uses Qt's form ("Video (*.avi *.mpg);;All files (*)").
struct FileDialogRequest {
    enum Mode { OpenFile, OpenFiles, SaveFile, Folder };
    Mode mode = OpenFile;
    QString caption;
    QString folder;    // the folder shown first
    QString fileName;  // the name proposed (SaveFile)
    QString filter;
    bool showHidden = false;  // hidden files are listed too
    // When given, takes the filter the user chose (SaveFile).
    QString* selectedFilter = nullptr;
};

// What every subsystem needs to ask or tell the user. The program implements
// it with real dialogs; tests use a scripted implementation. A dialog of one
// subsystem has an interface of its own in that subsystem's folder
// (catalogue/CatalogueDialogs.h, ingest/SourceDialogs.h).
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual Answer message(const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons = MsgButtons::Ok) = 0;
    // A question answered by one of several named buttons; the index of the one
    // taken. The last choice is the one that changes nothing: Enter and closing the
    // box take it.
    virtual int choose(const QString& text, const QString& caption, MsgIcon icon,
                       const QStringList& choices) = 0;

    // The catalogue password prompt; locked: starts with the entry locked for five seconds;
    // wrongPassword: the password entered at the showing before was refused.
    virtual PasswordAnswer askCataloguePassword(bool locked, bool wrongPassword) = 0;

    // Hides and releases the splash window if it still exists.
    virtual void releaseSplash() = 0;

    virtual void setClipboardText(const QString& text) = 0;

    // A local HTML file in a modal window.
    virtual void showHtmlFile(const QString& file, const QString& options) = 0;
    // A long plain text (a report) in a modal window that keeps its lines,
    // under a heading, with "Copy" and "Close".
    virtual void showText(const QString& caption, const QString& heading, const QString& text) = 0;

    // The path prompt: a file, a folder, or a folder with a mask.
    virtual QString selectFile(const QString& caption, const QString& prompt,
                               const QString& startFolder) = 0;
    virtual QString selectFolder(const QString& caption, const QString& prompt) = 0;
    // A standard file or folder dialog; the chosen paths, empty on cancel.
    virtual QStringList askFiles(const FileDialogRequest& request) = 0;
    // A one-line (or, multiLine, several-line) text query; false on cancel.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                            bool multiLine = false) = 0;

    virtual bool selectFolderWithMask(const QString& caption, const QString& prompt,
                                      const QString& initialFolder, QString& folder, QString& mask,
                                      bool& subfolders) = 0;
};

}  // namespace pellmora
