#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

class TMainDataModule;

// The author's address a sheet template may show.
extern const char* const kAuthorEmail;

// What a sheet shows of one record, read once when the sheet is given it.
struct TInfoSheetRecord {
    QString key;  // the record number as text
    QString name, altNames;
    qint64 fileSize = -1;
    int rating = 0;
    QString info, description, notes, keywords, tags, genre, originalName, category;
    QString phantom = "0";
    QString director, producer, country, year, actors;
    QString urls;  // percent-encoded
};

// Reads the record whose N is key; false (out unchanged) when there is none.
// Throws EDbError when the catalogue cannot be read.
bool ReadInfoSheetRecord(TMainDataModule& dm, const QString& key, TInfoSheetRecord& out);

// Blanks, "#%*<>[]" and characters below 33 or above 128 as "%XX".
QString PercentEncodeUrls(const QString& text);

// The folders whose templates are offered: the configured one, and when that
// is the user's default, the shared one of an installed copy after it.
QStringList SheetTemplateFolders(const QString& configured, const QString& userDefault,
                                 const QString& shared);

// The templates offered: "Default", then each sub-folder holding "index.htm",
// in the folders' order (a name seen in an earlier folder hides a later one).
struct TSheetTemplates {
    QStringList names;    // "Default" first
    QStringList folders;  // per name, with a trailing separator; empty for "Default"
    QString folderOf(const QString& name) const;
};
TSheetTemplates ListSheetTemplates(const QStringList& templateFolders);
// The index of wanted in names, compared without regard to case; 0 when none.
int SheetTemplateIndex(const QStringList& names, const QString& wanted);

// The built-in layout's lines; values are encoded, the notes' line breaks kept.
QStringList BuiltInSheet(const TInfoSheetRecord& r, const QString& charset, const QString& date,
                         const QString& title = "Pellmora");

// A template's text with its placeholders filled.
QString FillSheetTemplate(QString text, const TInfoSheetRecord& r, const QString& charset,
                          const QString& filesFolderName);

// The companion folder of a sheet's output file ("x.tmp" -> "x.files").
QString CompanionFolderOf(const QString& outputFile);
// Copies a folder's files and sub-folders into target, overwriting; stops at
// the first failed copy. Symbolic links are skipped, never followed.
bool CopyCompanionFolder(const QString& source, const QString& target);
// Removes a folder and everything in it, read-only files too; true when it is gone.
bool DeleteCompanionFolder(const QString& folder);

// Writes the sheet for r into outputFile: the built-in layout when
// templateFolder is empty, else the template's "index.htm" filled, with its
// ".files" copied beside. The page is written in the charset it declares.
// False with a reason when the template cannot be read or the file written;
// the old page then stays.
[[nodiscard]] bool RenderInfoSheet(const TInfoSheetRecord& r, const QString& templateFolder,
                                   const QString& charset, const QString& outputFile,
                                   QString* error = nullptr, const QString& date = QString());

// The target of an "EXEC:" link (any case), percent-decoded; empty for other links.
QString ExecLinkTarget(const QString& url);

}  // namespace pellmora
