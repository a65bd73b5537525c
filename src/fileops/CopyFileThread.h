#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/Prompter.h"
#include "fileops/JobThread.h"

class QObject;
class QThread;

namespace pellmora {

// The overwrite question; 0 for "Cancel", 1 for "&Overwrite", 2 for "Continue".
// iconKind: 0 none, 1 error, 2 warning, 3 question, 4 information.
class TOverwriteAsker {
public:
    virtual ~TOverwriteAsker() = default;
    virtual int AskOverwrite(const QString& existingFile, const QString& newFile, int iconKind,
                             bool showCompareLink, bool showContinue) = 0;
};

// The two lines the overwrite question's compare link shows for two files.
QString AdaptiveCrcCompareText(const QString& file1, const QString& file2);

// Bytes copied per step for a source of the given size.
qint64 CopyBlockSize(qint64 sourceSize);
// Percent done, rounded to the nearest integer with halves to even; 100 for an empty source.
int CopyPercent(qint64 position, qint64 size);

// One local copy or move, block by block, on a thread of its own. It starts
// suspended; every question, message and progress report runs on the thread of
// UiContext while the worker waits.
class TSimpleCopyFileThread : public TJobThread {
public:
    TSimpleCopyFileThread(bool move, const QString& destination, const QString& source, int id);
    ~TSimpleCopyFileThread() override;

    // Wiring, set before Start.
    TOverwriteAsker* overwriteAsker = nullptr;
    std::function<void(TSimpleCopyFileThread&)> OnProgress;
    std::function<qint64(const QString&)> FreeSpace;  // the platform's by default
    // Tells whether a folder is on an optical disc (its files come read-only).
    std::function<bool(const QString&)> IsOpticalFolder;
    // Runs on UiContext's thread when a move's file is whole under its new name
    // and its source is still there; false takes the move back (the new file
    // goes, the source stays, the job fails).
    std::function<bool()> MoveFollowUp;

    // The copy itself, on the calling thread.
    void Run() override;

    // State read by the window during a report or after the end.
    const bool Move;
    const QString Source;
    const QString Destination;
    // Sizes of the blocks of the last run (kept for tests and the log).
    qint64 LastBlockSize = 0;
    qint64 BlocksCopied = 0;

private:
    enum class Mode { NewFile, Overwrite, Resume };
    bool prepare(qint64& sourceSize, qint64& destSize, Mode& mode);
    bool copy(qint64 sourceSize, Mode mode, bool& deleteDestination);
    void finishMove();
};

}  // namespace pellmora
