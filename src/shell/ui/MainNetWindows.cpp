/*
 * Opens the main window's FTP client, web browser and codec list as child windows, and lazily
 * creates the FTP password asker and FTP job maker they rely on. FtpJobs builds on FtpPasswords,
 * so the job maker and FTP client windows share one asker. A file the FTP client offers for
 * download is queued on the file-operations window.
 */
#include <QFileInfo>
#include <QMdiSubWindow>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "fileops/FtpAddress.h"
#include "fileops/ui/FOListUnit.h"
#include "ingest/MediaInfoDll6.h"
#include "net/FtpJobs.h"
#include "net/ui/BrowserUnit.h"
#include "net/ui/CodecsUnit.h"
#include "net/ui/FTPClientUnit.h"
#include "net/ui/QtFtpPasswordAsker.h"
#include "shell/ui/MainUnit.h"

namespace pellmora {

TFtpPasswordAsker& TfrmMain::FtpPasswords() {
    if (!ftpPasswords_) ftpPasswords_ = std::make_shared<TQtFtpPasswordAsker>(this);
    return *ftpPasswords_;
}

TFtpJobMaker& TfrmMain::FtpJobs() {
    if (!ftpJobs_) {
        TIniConfig& config = ctx_.config;
        // Capturing config by reference means the lambda reads the current settings each time it
        // runs, not the values at creation.
        ftpJobs_ = std::make_shared<TFtpJobs>(FtpPasswords(), [&config] {
            return TFtpSecurity{config.FtpAcceptUnverifiedCertificates, config.FtpRequireTls};
        });
    }
    return *ftpJobs_;
}

void TfrmMain::NewFtpClientItemClick() {
    auto* w = new TfrmFTPClient(ctx_.prompter, ctx_.config, FtpPasswords());
    // A file of the page goes to the file-operations list, into a folder the user names.
    w->DownloadFile = [this](const QString& url) {
        QString folder = ctx_.prompter.selectFolder("Destination...", "Specify destintion folder");
        // An empty result, as from a cancelled dialog, queues nothing.
        if (folder.isEmpty()) return;
        // Without the slash, "/home/u/dl" plus a name would fuse into one folder name.
        if (!folder.endsWith('/')) folder += '/';
        FileOperationsWindow()->QueueFtpDownload(url, folder + SplitFtpAddress(url).document);
    };
    ShowNewWindow("FtpClient", w);
}

void TfrmMain::NewBrowserItemClick() { ShowNewWindow("Browser", new TfrmBrowser(ctx_.config)); }

void TfrmMain::CodecListItemClick() {
    const QPair<QString, QString> texts = ReadLibraryTexts();
    ShowNewWindow("Codecs", new TfrmCodecs(ctx_.config, texts.first, texts.second));
}

}  // namespace pellmora
