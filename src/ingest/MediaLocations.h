#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

class TDbTable;
class TSourceDialogs;
class TVolumes;

// Location kinds of a record's file, with their mask bits.
enum LocationKind { LocHdd = 0, LocCd = 1, LocLocalNet = 2, LocFtp = 3 };
constexpr int kLocationMaskBit[4] = {1, 2, 4, 8};

bool IsFtpAddress(const QString& path);
QString FtpFileName(const QString& path);
// The file-name part of a local, network or FTP path.
QString FileNameOf(const QString& path);

// Where an import path lives, or why it is refused.
struct ImportPathClass {
    bool accepted = false;
    LocationKind kind = LocHdd;
    QString error;  // the error box text of a refused path
};
ImportPathClass ClassifyImportPath(const QString& path, const TVolumes& volumes);

// The source-choice dialog: four buttons in kind order.
struct SourceChoice {
    bool enabled[4] = {false, false, false, false};
    QString captions[4];
    int checked = -1;
};
SourceChoice MakeSourceChoice(const bool flags[4], const QString addresses[4]);

// Polls for a disc file: the recorded path itself and the same file on every
// optical volume (its mount point standing in for the recorded one).
class TDiscWaiter {
public:
    TDiscWaiter(const QString& expected, const QString& message, const TVolumes& volumes);

    QString Expected() const { return expected_; }
    QString Message() const { return message_; }
    QStringList OpticalRoots() const { return roots_; }
    // One poll; true when the file was found (Found() then names it).
    bool Poll();
    QString Found() const { return found_; }

private:
    QStringList candidates(const QString& root) const;
    QString expected_;
    QString message_;
    QStringList roots_;
    QStringList recordedRoots_;
    QString found_;
};

// The insert-disc prompt; true with the found path when the disc was found.
bool WaitForDisc(TSourceDialogs& dialogs, const TVolumes& volumes, const QString& expected,
                 const QString& message, QString& found);

// Picks one location of the record a table stands on and checks that its file
// can be reached (mask: the kinds the caller accepts).
bool ResolveRecordFile(TDbTable& table, int mask, QString& path, TSourceDialogs& dialogs,
                       const TVolumes& volumes);

}  // namespace pellmora
