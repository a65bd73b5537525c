/*
 * Shows one catalogue record as a sheet in an embedded HTML view. The record is read by key and
 * rendered into a temporary output file, with the built-in layout or a chosen template and the
 * chosen charset, and the view navigates to that file. Template and charset changes re-render
 * through Refresh, and Follow reloads the record when the main list's selection changes. EXEC:
 * links are caught before navigation and launched only from a template-rendered output page.
 * Closing stores the template and charset in the configuration; destruction deletes the output
 * file and its companion folder.
 */
#include "reports/ui/InfoSheetUnit.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/HtmlView.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "ingest/adCRC.h"
#include "platform/Logging.h"
#include "reports/ui/CharsetBox.h"

namespace pellmora {

namespace {

// An executable file runs, a file or address opens with its desktop program,
// anything else is taken as a program name; never through a shell.
void openExecTarget(const QString& target) {
    const QFileInfo file(target);
    if (file.isFile() && file.isExecutable()) {
        QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
    } else if (file.exists()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    } else if (const QUrl url(target); url.scheme().size() > 1) {
        QDesktopServices::openUrl(url);
    } else if (!target.trimmed().isEmpty()) {
        // A bare name that is neither a file nor an address starts as a program with no arguments;
        // a blank target does nothing.
        QProcess::startDetached(target, {});
    }
}

// Compares absolute paths, so a relative output name and a file URL to the same file match; a
// non-local URL never matches.
bool sameFile(const QUrl& url, const QString& file) {
    return url.isLocalFile() &&
           QFileInfo(url.toLocalFile()).absoluteFilePath() == QFileInfo(file).absoluteFilePath();
}

}  // namespace

TfrmInfoSheet::TfrmInfoSheet(TMainDataModule& dm, TIniConfig& config, Prompter& prompter,
                             const QStringList& templateFolders, const QString& recordKey,
                             QWidget* parent)
    : QWidget(parent),
      dm_(dm),
      config_(config),
      prompter_(prompter),
      templateFolders_(templateFolders),
      outputFile_(NewTempFileName("exp")) {
    setObjectName("frmInfoSheet");
    setWindowTitle("InfoSheet");
    resize(640, 480);
    ExecLauncher = &openExecTarget;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar("InfoSheet Toolbar", this);
    ToolBar->setObjectName("InfoSheetToolbar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ToolBar);
    CharsetToolbar = new QToolBar("Charset Toolbar", this);
    CharsetToolbar->setObjectName("CharsetToolbar");
    CharsetToolbar->hide();
    layout->addWidget(CharsetToolbar);
    WebBrowser = new HtmlView(prompter, this);
    WebBrowser->setObjectName("WebBrowser");
    layout->addWidget(WebBrowser, 1);

    const auto action = [this](const char* name, const QString& caption) {
        QAction* a = ToolBar->addAction(caption);
        a->setObjectName(name);
        a->setIconText(caption);  // a tool button would drop the dots
        return a;
    };
    FollowItem = action("FollowItem", "Follow");
    FollowItem->setCheckable(true);
    FollowItem->setToolTip("Follow Database list");
    connect(FollowItem, &QAction::toggled, this, [this](bool on) {
        if (on) FollowSelection();
    });
    connect(action("BackItem", "Back"), &QAction::triggered, WebBrowser, &HtmlView::GoBack);
    connect(action("ForwardItem", "Forward"), &QAction::triggered, WebBrowser,
            &HtmlView::GoForward);
    connect(action("HomeItem", "Home"), &QAction::triggered, this,
            [this] { WebBrowser->Navigate(outputFile_); });

    auto* printMenu = new QMenu(this);
    const auto menuItem = [&](const char* name, const QString& caption) {
        QAction* a = printMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    connect(menuItem("PrintDialogItem", "Print..."), &QAction::triggered, WebBrowser,
            &HtmlView::PrintWithDialog);
    connect(menuItem("PreviewItem", "Preview..."), &QAction::triggered, WebBrowser,
            &HtmlView::PrintPreview);
    connect(menuItem("PageSetupItem", "Page setup..."), &QAction::triggered, WebBrowser,
            &HtmlView::PageSetup);
    auto* print = new QToolButton(ToolBar);
    print->setObjectName("PrintItem");
    print->setText("Print");
    print->setMenu(printMenu);
    print->setPopupMode(QToolButton::MenuButtonPopup);
    // Clicking the button prints at once; its arrow opens the menu with the dialog, preview and
    // page setup.
    connect(print, &QToolButton::clicked, WebBrowser, [this] { WebBrowser->Print(); });
    ToolBar->addWidget(print);
    connect(action("SaveItem", "Save"), &QAction::triggered, this, &TfrmInfoSheet::SaveClick);
    connect(action("RefreshItem", "Refresh"), &QAction::triggered, this, &TfrmInfoSheet::Refresh);
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel("Template:", ToolBar));
    TemplateBox = new QComboBox(ToolBar);
    TemplateBox->setObjectName("TemplateBox");
    TemplateBox->setMaxVisibleItems(12);
    // A long template name must not push the toolbar's commands into its overflow: the box
    // keeps its width, its list is as wide as the names.
    TemplateBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    TemplateBox->setMinimumContentsLength(16);
    ToolBar->addWidget(TemplateBox);
    QAction* charset = action("CharsetItem", "Charset");
    charset->setCheckable(true);
    connect(charset, &QAction::toggled, CharsetToolbar, &QWidget::setVisible);

    CharsetBox = AddCharsetBox(CharsetToolbar);

    WebBrowser->BeforeNavigate = [this](const QUrl& url) { return BeforeNavigate(url); };
    connect(WebBrowser, &HtmlView::NavigateComplete, this, [this](const QUrl& url) {
        // Any finished navigation clears navigating_, ending the time in which FollowSelection
        // drops selections. Index 0 renders with no template folder, so a built-in page never
        // counts as a template page.
        navigating_ = false;
        // A page reached through a link is not ours, even a local one.
        templatePage_ = sameFile(url, outputFile_) && TemplateBox->currentIndex() > 0;
    });

    WebBrowser->Navigate(QString("about:blank"));
    // The record is loaded now, but nothing renders until the first show runs FormShow.
    LoadRecord(recordKey);
}

TfrmInfoSheet::~TfrmInfoSheet() {
    // Permissions are reset first so that a read-only page file can still be removed.
    if (!outputFile_.isEmpty() && QFileInfo::exists(outputFile_)) {
        QFile::setPermissions(outputFile_, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(outputFile_);
    }
    // The companion folder is deleted even when the page file itself was never written.
    if (!outputFile_.isEmpty()) DeleteCompanionFolder(CompanionFolder());
}

void TfrmInfoSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs at every show; shown_ makes FormShow run only for the first.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmInfoSheet::FormShow() {
    charset_ = config_.InfoSheetDefCharset;
    CharsetBox->setEditText(charset_);
    templates_ = ListSheetTemplates(templateFolders_);
    TemplateBox->clear();
    TemplateBox->addItems(templates_.names);
    // The popup list is widened to the longest name plus a margin, while the closed box keeps its
    // fixed minimum width.
    TemplateBox->view()->setMinimumWidth(TemplateBox->view()->sizeHintForColumn(0) + 24);
    TemplateBox->setCurrentIndex(
        SheetTemplateIndex(templates_.names, config_.InfoSheetDefTemplate));
    Refresh();
    // Connected only now: filling the lists renders nothing by itself.
    connect(TemplateBox, &QComboBox::currentIndexChanged, this, &TfrmInfoSheet::Refresh);
    connect(CharsetBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The box is editable, so each keystroke in it changes charset_ and renders again.
        charset_ = text;
        Refresh();
    });
}

void TfrmInfoSheet::closeEvent(QCloseEvent* event) {
    config_.InfoSheetDefTemplate = TemplateBox->currentText();
    config_.InfoSheetDefCharset = CharsetBox->currentText();
    // The maximized state is stored only when the sheet sits inside another widget, not when it is
    // a window of its own.
    if (auto* frame = parentWidget(); frame && frame->isWindow() == false)
        config_.NewWndMaximize = frame->isMaximized();
    QWidget::closeEvent(event);
}

void TfrmInfoSheet::LoadRecord(const QString& key) {
    try {
        // A read error is logged and treated as not found, which leaves the window title
        // unchanged.
        found_ = ReadInfoSheetRecord(dm_, key, record_);
    } catch (const EDbError& e) {
        qCWarning(lcReports) << "reading a record for its sheet failed:" << e.text();
        found_ = false;
    }
    if (found_) setWindowTitle("InfoSheet [" + record_.name + "]");
}

bool TfrmInfoSheet::Render() {
    if (record_.key.isEmpty()) return true;
    dm_.ReopenCatalogueTables();
    const QString name = TemplateBox->currentText();
    const QString folder = TemplateBox->currentIndex() > 0 ? templates_.folderOf(name) : QString();
    // A selected template whose folder cannot be found fails without a message, unlike a failed
    // render.
    if (TemplateBox->currentIndex() > 0 && folder.isEmpty()) return false;
    QString why;
    if (RenderInfoSheet(record_, folder, charset_, outputFile_, &why)) return true;
    prompter_.message(why, "Error...", MsgIcon::Error);
    return false;
}

void TfrmInfoSheet::Refresh() {
    // Index -1 means no entry is selected, as when the template list is empty, so nothing renders.
    if (TemplateBox->currentIndex() < 0) return;
    // A failed render starts no navigation, so NavigateComplete will not come and navigating_ is
    // cleared here.
    if (Render())
        WebBrowser->Navigate(outputFile_);
    else
        navigating_ = false;
}

void TfrmInfoSheet::FollowSelection() {
    if (!FollowItem->isChecked()) return;
    dm_.ReopenCatalogueTables();
    const QString number = ListSelection ? ListSelection() : QString();
    // No selection blanks the view without loading a record, even while a page is being made.
    if (number.isEmpty()) {
        WebBrowser->Navigate(QString("about:blank"));
        return;
    }
    // A selection that arrives while the page is being made is dropped, not queued.
    if (navigating_) return;
    // Set before loading; cleared either by NavigateComplete or by a failed render in Refresh.
    navigating_ = true;
    LoadRecord(number);
    Refresh();
}

bool TfrmInfoSheet::BeforeNavigate(const QUrl& url) {
    // A URL for which ExecLinkTarget finds no target gets false.
    const QString target = ExecLinkTarget(url.toString());
    if (target.isEmpty()) return false;
    // Only the user's own template may start programs, and only from the page made of it.
    if (templatePage_ && sameFile(WebBrowser->CurrentUrl(), outputFile_))
        ExecLauncher(target);
    else
        qCWarning(lcReports) << "an EXEC: link outside a template page was not followed";
    // Every EXEC: link gets true, whether or not its target was launched.
    return true;
}

void TfrmInfoSheet::SaveClick() {
    // The page is rendered afresh so the saved file matches the current template and charset; a
    // failed render opens no save dialog.
    if (!Render()) return;
    WebBrowser->SaveAsDialog();
}

}  // namespace pellmora
