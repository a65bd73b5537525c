/*
 * Shows statistics pages in a modal dialog. For each request, TStatsPages generates the page's
 * lines, which are encoded in the chosen charset and written to one temporary file; the HtmlView
 * is then navigated to that file. Links beginning with "stats:" are caught by BeforeNavigate and
 * become a new request, so every page reuses the same file, and the destructor deletes it.
 * Changing the charset regenerates the page being shown. The toolbar's save and print actions go
 * straight to the view.
 */
#include "reports/ui/StatsUnit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/HtmlView.h"
#include "catalogue/DbEngine.h"
#include "ingest/adCRC.h"
#include "platform/Logging.h"
#include "reports/HtmlUtils.h"
#include "reports/Statistics.h"
#include "reports/ui/CharsetBox.h"

namespace pellmora {

TfrmStats::TfrmStats(TMainDataModule& dm, const TIniConfig& config, Prompter& prompter,
                     QWidget* parent)
    : QDialog(parent), dm_(dm), prompter_(prompter), pages_(std::make_unique<TStatsPages>(dm)) {
    setObjectName("frmStats");
    setWindowTitle("Statistics...");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    resize(640, 480);
    // One file name serves the whole life of the dialog: every generated page overwrites it.
    outputFile_ = NewTempFileName();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CharsetToolbar = new QToolBar("Charset Toolbar", this);
    CharsetToolbar->setObjectName("CharsetToolbar");
    CharsetToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(CharsetToolbar);
    WebBrowser = new HtmlView(prompter, this);
    WebBrowser->setObjectName("WebBrowser");
    layout->addWidget(WebBrowser, 1);

    QAction* save = CharsetToolbar->addAction("Save...");
    save->setObjectName("SaveItem");
    save->setIconText(save->text());  // a tool button would drop the dots
    connect(save, &QAction::triggered, WebBrowser, &HtmlView::SaveAsDialog);
    auto* printMenu = new QMenu(this);
    QAction* printDlg = printMenu->addAction("Print...");
    printDlg->setObjectName("PrintDialogItem");
    connect(printDlg, &QAction::triggered, WebBrowser, &HtmlView::PrintWithDialog);
    QAction* preview = printMenu->addAction("Preview...");
    preview->setObjectName("PreviewItem");
    connect(preview, &QAction::triggered, WebBrowser, &HtmlView::PrintPreview);
    QAction* setup = printMenu->addAction("Page setup...");
    setup->setObjectName("PageSetupItem");
    connect(setup, &QAction::triggered, WebBrowser, &HtmlView::PageSetup);
    auto* print = new QToolButton(CharsetToolbar);
    print->setObjectName("PrintItem");
    print->setText("Print");
    print->setMenu(printMenu);
    // Clicking the button itself prints at once; its arrow opens the menu with the print dialog,
    // preview and page setup.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    connect(print, &QToolButton::clicked, WebBrowser, [this] { WebBrowser->Print(); });
    CharsetToolbar->addWidget(print);
    CharsetToolbar->addSeparator();
    CharsetBox = AddCharsetBox(CharsetToolbar);

    // QTextBrowser sizes only tables and pictures: the bars are shown as tables.
    WebBrowser->PageFilter = &StatsPageForView;
    // The view consults the dialog before following a link; BeforeNavigate reports whether the
    // dialog took the link itself.
    WebBrowser->BeforeNavigate = [this](const QUrl& url) { return BeforeNavigate(url); };

    // The box shows the configured name as it is, while the pages get UsableCharset's result for
    // that name.
    CharsetBox->setEditText(config.InfoSheetDefCharset);
    pages_->SetCharset(UsableCharset(config.InfoSheetDefCharset));
    // The signal is connected only after the initial text is set, so setting it does not already
    // run CharsetChange; the first page comes from the next line.
    connect(CharsetBox, &QComboBox::currentTextChanged, this, &TfrmStats::CharsetChange);
    GenerateRequest("index");
}

TfrmStats::~TfrmStats() {
    if (!outputFile_.isEmpty() && QFile::exists(outputFile_)) {
        // The owner's read and write permissions are restored first, so that the removal is not
        // refused for a read-only file.
        QFile::setPermissions(outputFile_, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(outputFile_);
    }
}

void TfrmStats::CharsetChange() {
    pages_->SetCharset(UsableCharset(CharsetBox->currentText()));
    // Re-runs the request of the page on screen, so the same page comes back in the new encoding.
    GenerateRequest(pages_->CurrentRequest());
}

bool TfrmStats::BeforeNavigate(const QUrl& url) {
    const QString text = url.toString();
    // The scheme is compared case-insensitively: "STATS:year?phantom=0" becomes the request
    // "year?phantom=0". Any other address returns false and is left to the view.
    if (!text.toLower().startsWith("stats:")) return false;
    GenerateRequest(text.mid(6));
    return true;
}

void TfrmStats::GenerateRequest(const QString& request) {
    QStringList lines;
    try {
        // A database error shows a message and leaves the previous page on screen; nothing is
        // written.
        lines = pages_->Generate(request);
    } catch (const EDbError& e) {
        prompter_.message(e.text(), "Error...", MsgIcon::Error);
        return;
    }
    QString why;
    // why receives the reason for the failure, and it is appended to the message on a new line.
    if (!WriteReportFile(outputFile_, EncodePage(lines, pages_->Charset()), &why)) {
        prompter_.message(QString("Cannot create file \"%1\".\r\n%2").arg(outputFile_, why),
                          "Error...", MsgIcon::Error);
        return;
    }
    // The view is navigated only after the file has been written, so it never loads a half-written
    // page.
    WebBrowser->Navigate(outputFile_);
}

}  // namespace pellmora
