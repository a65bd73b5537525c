#pragma once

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

}  // namespace pellmora
