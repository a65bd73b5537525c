#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "app/Prompter.h"

namespace pellmora {

class TIniConfig;
class TMainDataModule;
class TVolumes;

// The folder list's stored form: folders separated by ";", a folder with a
// space, ";", double quote or control character between double quotes with
// inner quotes doubled; one empty folder alone is written as "".
QString EncodeDirList(const QStringList& folders);
// Any text reads; a NUL ends it.
QStringList DecodeDirList(const QString& text);

// The folder list's file, saved and loaded from its dialog: UTF-8, one folder a line,
// each written with CR LF. LF and CR LF both end a line when read, and a last line
// without an end counts; a folder cannot hold a line break.
QByteArray DirListFileText(const QStringList& folders);
QStringList DirListFromFileText(const QByteArray& data);

// Looks for a lost file's name in each folder in order; on success fixedPath is
// the first folder holding a file of that name, with the name as the disk spells it.
[[nodiscard]] bool AutoFixLink(const QString& brokenPath, const QStringList& folders,
                               QString& fixedPath);

// A wildcard pattern that matches only the file name given (space, "*", "?"
// and "[" cannot stand for themselves in a dialog's filter).
QString ExactNamePattern(const QString& fileName);

enum class RecheckMode { None, MissingFiles, UnknownCrc };

// Row icons of the missing-files check.
enum MissingIcon { kMissing = 0, kFixed = 1, kToDelete = 2, kApplied = 3, kToPhantom = 4 };
// Row icons of the unknown-CRC check.
enum CrcIcon { kCrcNone = 0, kCrcComputed = 1, kCrcMissing = 2, kCrcApplied = 3 };

struct TRecheckRow {
    QString name;
    QString path;        // the broken link, or the file of the unknown-CRC check
    QString fixedLink;   // missing-files check
    QString sizeText;    // unknown-CRC check: "File size"
    QString crcText;     // unknown-CRC check: "adaptive CRC"
    QString crcDecimal;  // the CRC as signed decimal text
    QString number;      // the record number N
    int icon = 0;
};

// The recheck window's state and work: both checks, the row decisions and
// "Apply". Long walks report progress; the callback returns false to stop.
class TRecheckLogic {
public:
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Loads the folder list from the configuration; the destructor stores it back.
    // With the machine's volumes, records on a volume that is not plugged in
    // are left out of the missing files.
    TRecheckLogic(TMainDataModule& dm, TIniConfig& config, const TVolumes* volumes = nullptr);
    ~TRecheckLogic();
    TRecheckLogic(const TRecheckLogic&) = delete;
    TRecheckLogic& operator=(const TRecheckLogic&) = delete;

    RecheckMode Mode() const { return mode_; }
    const QVector<TRecheckRow>& Rows() const { return rows_; }
    QStringList Folders;
    bool ShowPhantom = false;
    bool Pending() const { return pending_; }
    QString Status() const { return status_; }
    // Records the last missing-files check left alone: their volume is not
    // plugged in. The number of records and of volumes.
    int OfflineRecords() const { return offlineRecords_; }
    int OfflineVolumes() const { return offlineVolumes_; }
    // The last long walk was stopped before its end.
    bool Stopped() const { return stopped_; }

    int RunMissingFilesCheck(const Progress& progress = {});
    int RunUnknownCrcCheck(const Progress& progress = {});

    // The file dialog of "Manual link fix" for a row.
    FileDialogRequest ManualFixRequest(int row) const;
    // Sets a chosen file as the row's fixed link and adds its folder to the list.
    void ManualLinkFix(int row, const QString& file);
    [[nodiscard]] bool AutoFixRow(int row);
    int AutoFixAll();
    int BrokenToDelete();
    int BrokenToPhantom();
    void DeleteRow(int row);
    void MakePhantom(int row);
    void UndoRow(int row);

    // Computes the fingerprints of the given rows, in list order.
    void CalculateCrc(QList<int> rows, const Progress& progress = {});

    // Writes the decisions of the current check, each row on its own.
    void Apply(const Progress& progress = {});

private:
    int markBroken(int icon, const char* statusFormat);
    bool validRow(int row) const { return row >= 0 && row < rows_.size(); }
    void sortRows();
    bool applyMissingRow(TRecheckRow& r, int& fixed, int& deleted, int& phantom);
    bool applyCrcRow(TRecheckRow& r);

    TMainDataModule& dm_;
    TIniConfig& config_;
    const TVolumes* volumes_ = nullptr;
    int offlineRecords_ = 0;
    int offlineVolumes_ = 0;
    RecheckMode mode_ = RecheckMode::None;
    QVector<TRecheckRow> rows_;
    bool pending_ = false;
    bool stopped_ = false;
    QString status_ = "Select option from drop down menu on toolbar";
};

}  // namespace pellmora
