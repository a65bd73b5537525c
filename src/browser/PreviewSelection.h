#pragma once

#include <QString>

namespace pellmora {

class TIniConfig;
class TMainDataModule;
class TPreviewPlayer;

// The file a record previews: its hard-disk path, else its network path; empty
// when it has neither (a record only on disc or FTP is not previewed).
QString PreviewPathOf(TMainDataModule& dm, const QString& number);

// A record became selected while the Preview panel shows: open it after the
// configured delay, or only make it the file that Play loads.
void PreviewSelectedRecord(TMainDataModule& dm, TPreviewPlayer& player, const TIniConfig& config,
                           const QString& number);

// The "Preview" command: load the record's file at once. False when it has no
// file to preview; the player is then cleared. The caller shows the panel first.
bool PreviewRecord(TMainDataModule& dm, TPreviewPlayer& player, const TIniConfig& config,
                   const QString& number);

}  // namespace pellmora
