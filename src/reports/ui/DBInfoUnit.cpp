/*
 * Shows the open catalogue's state in a fixed-size dialog. Each show the program asks for builds
 * the information page's lines from the data module and the configured connection string, encodes
 * them as iso-8859-1 and writes them to a temporary file, then points the embedded HTML view at
 * that file. The file name is chosen once in the constructor, reused by every showing and removed
 * by the destructor.
 */
#include "reports/ui/DBInfoUnit.h"

#include <QFile>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/HtmlView.h"
#include "ingest/adCRC.h"
#include "platform/Logging.h"
#include "reports/DatabaseInfo.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

TfrmDBInfo::TfrmDBInfo(TMainDataModule& dm, const TIniConfig& config, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), dm_(dm), config_(config), prompter_(prompter) {
    setObjectName("frmDBInfo");
    setWindowTitle("Database information...");
    setFixedSize(502, 393);
    pageFile_ = NewTempFileName("exp");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new HtmlView(prompter, this);
    WebBrowser->setObjectName("WebBrowser");
    layout->addWidget(WebBrowser);
    WebBrowser->Navigate(QString("about:blank"));
}

TfrmDBInfo::~TfrmDBInfo() {
    // Warns only when removal failed and the file still exists, so a dialog that was never shown,
    // and so never wrote its page, closes quietly.
    if (!pageFile_.isEmpty() && !QFile::remove(pageFile_) && QFile::exists(pageFile_))
        qCWarning(lcReports) << "the information page's file could not be removed";
}

void TfrmDBInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore; only program-initiated
    // shows rebuild the page.
    if (!event->spontaneous()) ShowPage();
}

void TfrmDBInfo::ShowPage() {
    const QStringList lines = DatabaseInfoPage(dm_, config_.ConnStr);
    QString why;
    if (!WriteReportFile(pageFile_, EncodePage(lines, "iso-8859-1"), &why)) {
        prompter_.message(QString("Cannot create file \"%1\".\r\n%2").arg(pageFile_, why),
                          "Error...", MsgIcon::Error);
        return;
    }
    WebBrowser->Navigate(pageFile_);
}

}  // namespace pellmora
