#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace pellmora {

// A move onto another volume is queued on the file-operations list while its
// record still names the source. What has to follow once the file is whole at
// its new place waits here until the list takes it for the job; both run on
// the UI thread. It returns false when the move must be taken back.
using TMoveFollowUp = std::function<bool()>;

// Takes what waits for a move of source to destination; empty when nothing does.
TMoveFollowUp TakeMoveFollowUp(const QString& source, const QString& destination);

// A move within one volume is a rename done at once and never becomes a job;
// the file-operations log tells it all the same.
struct TMoveDone {
    QDateTime time;
    QString source;
    QString destination;
    QString failure;  // why the file stayed where it was; empty when it moved
};
using TMoveLog = std::function<void(const TMoveDone&)>;

// The file-operations window logs the moves while it lives (owner: the window);
// the moves done while there is none reach the next one first. UI thread only.
void SetMoveLog(const void* owner, TMoveLog log);
void ClearMoveLog(const void* owner);

}  // namespace pellmora
