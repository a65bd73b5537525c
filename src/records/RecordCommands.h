#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace pellmora {

class Prompter;
class TMainDataModule;
class TSourceDialogs;
class TVolumes;

// What the record commands need of the windows around them.
class TRecordCommandsHost {
public:
    virtual ~TRecordCommandsHost() = default;
    // The file rename dialog; on "&OK" path holds the new path.
    virtual bool renameFileDialog(QString& path) = 0;
    // Starts the desktop's default program for a file; false when none could be
    // started. A failure found later is told through TRecordCommands::OpenFailed.
    virtual bool openWithDefaultProgram(const QString& path) = 0;
    // The folder-scan window in single-folder mode (an empty folder: none chosen yet);
    // false when it cannot be opened.
    virtual bool openFolderScan(const QString& folder) = 0;
    // The "Import..." dialog: the chosen action, or -1 on cancel.
    virtual int chooseAddAction() = 0;
    virtual void checkAliases() = 0;
};

// Actions of the "Import..." dialog, in its order.
enum AddAction { aaBlank, aaFile, aaFolder, aaCompactDisk, aaAliases };

// What the list does after a command.
enum class ListUpdate { None, Refresh, ShowLastImported };

// A genre menu entry: caption and genre id.
using TGenreEntry = QPair<QString, int>;

// The commands that act on the records selected in the main list. Records
// travel by record number; numbers that are no longer found are skipped.
class TRecordCommands {
public:
    TRecordCommands(TMainDataModule& dm, Prompter& prompter, TSourceDialogs& sourceDialogs,
                    const TVolumes& volumes, TRecordCommandsHost& host, const QString& programDir);

    // Folder of the last file chosen with "&Import file..."; the prompt starts there.
    QString LastImportFolder;
    // Run before any write; commits the open group of an import in progress.
    std::function<void()> BeforeWrite;
    // Brings the file-operations list to the front, making it when there is none.
    std::function<void()> ShowFileOperations;
    // Queues a copy (move false) or move job on the file-operations list.
    std::function<void(bool move, const QString& source, const QString& destination)> QueueFileJob;
    // Runs when a record was pointed at its file's new place after a move job had
    // finished, long after the command itself.
    std::function<void()> RecordMoved;

    ListUpdate ImportFile();
    ListUpdate Add();
    ListUpdate AddBlank();
    ListUpdate Edit(const QStringList& numbers);
    ListUpdate DeleteRecords(const QStringList& numbers);
    // caption: the row's caption; afterwards the caption the row shows. False when
    // the title could not be written (the list is then refreshed).
    bool Rename(const QString& number, QString& caption);

    // The rating or genre of a record, -1 when it is not found.
    int RatingOf(const QString& number);
    int GenreOf(const QString& number);
    QList<TGenreEntry> GenreEntries();
    ListUpdate SetRating(const QStringList& numbers, int rating);
    ListUpdate SetGenre(const QStringList& numbers, int genreId);
    ListUpdate SetCategory(const QStringList& numbers, const QString& category);
    // "Define new...": the category typed, false when cancelled.
    bool AskNewCategory(QString& category);

    void Open(const QString& number);
    // Tells the user that the desktop could not open path, and why.
    void OpenFailed(const QString& path, const QString& reason);
    void CodecInformation(const QString& number);
    // The captions joined by CR LF.
    static QString TitlesText(const QStringList& captions);
    void CopyTitles(const QStringList& captions);

    // "Copy files to...": a copy job per reachable file into a chosen folder.
    ListUpdate CopyFilesTo(const QStringList& numbers);
    // "Move files on hard disk to...": on the same volume the file moves at
    // once; onto another volume a move job is queued. The record follows.
    ListUpdate MoveFilesTo(const QStringList& numbers);
    ListUpdate RenameFilesOnDisk(const QStringList& numbers);
    ListUpdate DeleteFilesAndRecords(const QStringList& numbers);
    ListUpdate DeleteFilesKeepPhantom(const QStringList& numbers);
    // Files and folders dropped onto the list.
    ListUpdate DropUrls(const QList<QUrl>& urls);

    // The codec tool beside the program.
    QString CodecToolPath() const;

private:
    // Runs one change per record inside one transaction, each record in a
    // transaction of its own; a record whose change throws is rolled back and
    // skipped. change sets ok when the record was handled (a record it does not
    // find is not) and returns false to stop the walk. The number of failures.
    int forEachRecord(const QStringList& numbers,
                      const std::function<bool(qint64 n, bool& ok)>& change,
                      bool stopAtFailure = false);
    void beforeWrite();
    // The disk path of record n when its file is on a hard disk; empty otherwise,
    // or when the record cannot be read (logged with what).
    QString hddPathOf(const QString& n, const char* what);
    bool setField(const QStringList& numbers, const QString& column, const QVariant& value);

    TMainDataModule& dm_;
    Prompter& prompter_;
    TSourceDialogs& sourceDialogs_;
    const TVolumes& volumes_;
    TRecordCommandsHost& host_;
    QString programDir_;
};

}  // namespace pellmora
