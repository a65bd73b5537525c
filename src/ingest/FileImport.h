#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "ingest/ImportPipeline.h"

namespace pellmora {

class Prompter;
class TDbTable;
class TIniConfig;
class TVolumes;

// A record title from a file name: no extension, "_" turned into spaces.
QString DeriveRecordName(const QString& fileName);

// Fills a record from a file.
class TFileImporter {
public:
    TFileImporter(const TIniConfig& config, Prompter& prompter, const TVolumes& volumes);

    // The row the table stands on (being inserted or edited) is filled from
    // path; it is never posted or cancelled here. False when anything failed.
    // The facts of the file come from the import pipeline under way, if any.
    bool ImportFileIntoRecord(TDbTable& table, const QString& path);
    // The same with facts gathered earlier; they are used only while the file is
    // unchanged since, otherwise it is read again.
    bool ImportFileIntoRecord(TDbTable& table, const QString& path,
                              std::optional<TFileFacts> gathered);

private:
    bool informationStep(TDbTable& table, const QString& path, std::optional<TFileFacts>& gathered);
    bool storeFacts(TDbTable& table, const TFileFacts& facts);

    const TIniConfig& config_;
    Prompter& prompter_;
    const TVolumes& volumes_;
};

// File-chooser filters of the path prompt: (name, patterns) in order.
QList<QPair<QString, QString>> ImportFileFilters(const TIniConfig& config);
// Where the path prompt's file chooser starts: the start folder when it lies
// on a fixed disk, else the program's folder.
QString SelectFileStartFolder(const QString& startFolder, const QString& programDir,
                              const TVolumes& volumes);
// Mask suggestions of the folder prompt.
QStringList ImportMaskSuggestions();

}  // namespace pellmora
