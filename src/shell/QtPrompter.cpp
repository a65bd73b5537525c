/*
 * Implements the Prompter interface with Qt dialogs: message and choice boxes, the password
 * prompt, file and folder prompts, text input, and HTML and text viewers. Every method that opens
 * a window first calls releaseSplash, so the start-up window is hidden and queued for deletion
 * before any dialog appears. Dialogs are centred on the window given to setParentWindow. The file
 * prompts, text input and text viewer use the active modal dialog instead when there is one, so
 * they stack above it. Two helpers keep a box at least as wide as its caption and pick a font
 * whose printable ASCII characters really share one width.
 */
#include "shell/QtPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppInfo.h"
#include "catalogue/ui/EnterPassUnit.h"
#include "ingest/ui/SelFileUnit.h"

namespace pellmora {

QString DisplayText(const QString& text) {
    QString t = text;
    // CR LF is replaced first so that the pair becomes one LF rather than two. Lone CRs are
    // replaced after it: "a\r\nb\rc" becomes "a\nb\nc".
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

namespace {

// True when every printable ASCII character advances alike: a report's columns then line up.
bool AdvancesAlike(const QFont& font) {
    const QFontMetricsF fm(font);
    // The advance of 'M' is the reference. Every character from space to '~' must match it within
    // 0.01, which allows for fractional advances.
    const qreal width = fm.horizontalAdvance(QLatin1Char('M'));
    for (char c = ' '; c < 127; ++c)
        if (qAbs(fm.horizontalAdvance(QLatin1Char(c)) - width) > 0.01) return false;
    // A zero width means nothing was measured, so such a font is not accepted.
    return width > 0;
}

QFont ReportFont() {
    // The desktop's fixed font, when it is one in fact; fontconfig may make "monospace" a
    // family that Qt does not call fixed pitch, or one that is not even monospaced.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (AdvancesAlike(fixed)) return fixed;
    // The fallback tries each family that the database calls fixed pitch. It copies the desktop
    // fixed font, so that font's size and style are kept.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        QFont font(fixed);
        font.setFamilies({family});
        if (AdvancesAlike(font)) return font;
    }
    // When no family passes the test, the desktop's fixed font is still used.
    return fixed;
}

}  // namespace

void KeepCaptionWhole(QMessageBox& box) {
    // A short text makes a box narrower than its caption, which the title bar then cuts.
    // Room for the title bar's buttons comes on top.
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 140;
    // A spacer with the wanted width and no height is added as a new row spanning every column. It
    // widens the box without making it taller. A layout that is not a grid is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

QtPrompter::QtPrompter(const TIniConfig& config, const TVolumes& volumes, const QString& programDir,
                       QWidget* splash)
    : config_(config), volumes_(volumes), programDir_(programDir), splash_(splash) {}

namespace {

void setIcon(QMessageBox& box, MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::None:
            break;
    }
}

// What every question and message box shows: caption, text and icon.
void prepareBox(QMessageBox& box, const QString& text, const QString& caption, MsgIcon icon) {
    // An empty caption becomes the program's title.
    box.setWindowTitle(caption.isEmpty() ? QString(kAppTitle) : caption);
    box.setText(DisplayText(text));
    KeepCaptionWhole(box);
    setIcon(box, icon);
}

}  // namespace

Answer QtPrompter::message(const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons) {
    releaseSplash();
    // parent_ is null until setParentWindow is called, and QPointer also turns null if that window
    // is deleted; the box then has no parent.
    QMessageBox box(parent_);
    prepareBox(box, text, caption, icon);
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Ok:
            return Answer::Ok;
        // A box with only OK therefore never reports Cancel, while every other box reports Cancel
        // when it is closed this way.
        default:  // closed by Escape
            return buttons == MsgButtons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

int QtPrompter::choose(const QString& text, const QString& caption, MsgIcon icon,
                       const QStringList& choices) {
    releaseSplash();
    QMessageBox box(parent_);
    prepareBox(box, text, caption, icon);
    QList<QAbstractButton*> buttons;
    // Only the last choice takes RejectRole. For {"Replace", "Keep", "Cancel"}, the choices
    // "Replace" and "Keep" accept and "Cancel" rejects.
    for (int i = 0; i < choices.size(); ++i)
        buttons << box.addButton(choices[i], i + 1 == choices.size() ? QMessageBox::RejectRole
                                                                     : QMessageBox::AcceptRole);
    // Enter and Escape both take the choice that changes nothing.
    if (!buttons.isEmpty()) {
        // setDefaultButton needs a QPushButton, which is why the QAbstractButton from addButton is
        // cast.
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.last()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const int taken = static_cast<int>(buttons.indexOf(box.clickedButton()));
    // A close that hit none of the buttons counts as the last choice: with three choices it
    // returns 2. With no choices it returns -1.
    return taken < 0 ? static_cast<int>(choices.size()) - 1 : taken;
}

PasswordAnswer QtPrompter::askCataloguePassword(bool locked, bool wrongPassword) {
    releaseSplash();
    TfrmEnterPass dlg(locked, wrongPassword);
    return dlg.Ask();
}

// Every window the prompter opens comes after the splash, so nothing opens under it.
void QtPrompter::releaseSplash() {
    if (splash_) {
        splash_->hide();
        // deleteLater frees the splash from the event loop. Clearing the pointer makes every later
        // call do nothing.
        splash_->deleteLater();
        splash_.clear();
    }
}

void QtPrompter::setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

void QtPrompter::showHtmlFile(const QString& file, const QString&) {
    releaseSplash();
    QDialog dlg(parent_);
    dlg.setWindowTitle(kAppTitle);
    dlg.resize(440, 340);
    auto* view = new QTextBrowser(&dlg);
    // Clicking a link does not make the view navigate away from the file.
    view->setOpenLinks(false);
    view->setStyleSheet("font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;");
    view->setSource(QUrl::fromLocalFile(file), QTextDocument::HtmlResource);
    auto* layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    dlg.exec();
}

QString QtPrompter::selectFile(const QString& caption, const QString& prompt,
                               const QString& startFolder) {
    releaseSplash();
    return TfrmSelectFile::SelectFile(caption, prompt, startFolder, config_, *this, programDir_,
                                      volumes_, parent_);
}

QString QtPrompter::selectFolder(const QString& caption, const QString& prompt) {
    releaseSplash();
    return TfrmSelectFile::SelectFolder(caption, prompt, config_, *this, parent_);
}

bool QtPrompter::selectFolderWithMask(const QString& caption, const QString& prompt,
                                      const QString& initialFolder, QString& folder, QString& mask,
                                      bool& subfolders) {
    releaseSplash();
    return TfrmSelectFile::SelectFolderWithMask(caption, prompt, initialFolder, folder, mask,
                                                subfolders, config_, *this, parent_);
}

QStringList QtPrompter::askFiles(const FileDialogRequest& r) {
    releaseSplash();
    // A dialog that is already modal is preferred as the parent, so the file dialog opens above
    // it. Otherwise parent_ is used, which may be null.
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_.data();
    switch (r.mode) {
        case FileDialogRequest::OpenFile: {
            // Hidden files need a dialog object whose filter can take QDir::Hidden; the static
            // helper used below has no such setting.
            if (r.showHidden) {
                QFileDialog dlg(parent, r.caption, r.folder, r.filter);
                dlg.setFileMode(QFileDialog::ExistingFile);
                dlg.setFilter(dlg.filter() | QDir::Hidden);
                dlg.setSizeGripEnabled(true);
                // Every mode answers a cancel with an empty list.
                return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
            }
            const QString f = QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter);
            return f.isEmpty() ? QStringList() : QStringList{f};
        }
        case FileDialogRequest::OpenFiles:
            return QFileDialog::getOpenFileNames(parent, r.caption, r.folder, r.filter);
        case FileDialogRequest::SaveFile: {
            // The file name is joined onto the folder so that it is preselected: folder "/tmp" and
            // name "list.html" start the dialog at "/tmp/list.html".
            const QString start =
                r.fileName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.fileName);
            const QString f =
                QFileDialog::getSaveFileName(parent, r.caption, start, r.filter, r.selectedFilter);
            return f.isEmpty() ? QStringList() : QStringList{f};
        }
        case FileDialogRequest::Folder: {
            const QString f = QFileDialog::getExistingDirectory(parent, r.caption, r.folder);
            return f.isEmpty() ? QStringList() : QStringList{f};
        }
    }
    // Reached only with a mode outside the enum; the result is then an empty list.
    return {};
}

bool QtPrompter::inputQuery(const QString& caption, const QString& prompt, QString& value,
                            bool multiLine) {
    releaseSplash();
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_.data();
    QInputDialog dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    if (multiLine) dlg.setOption(QInputDialog::UsePlainTextEditForTextInput);
    // A short prompt makes a box narrower than its caption, which the title bar then
    // cuts; the box sizes itself by its field.
    const int margins = 2 * dlg.style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // Catches whichever edit widget the dialog created, the line edit or the plain text edit that
    // multiLine selected.
    for (QWidget* field : dlg.findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
            field->setMinimumWidth(dlg.fontMetrics().horizontalAdvance(caption) + 140 - margins);
    // On cancel, value keeps what the caller passed in.
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
}

void QtPrompter::showText(const QString& caption, const QString& heading, const QString& text) {
    releaseSplash();
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_.data();
    QDialog dlg(parent);
    dlg.setObjectName("dlgShowText");
    dlg.setWindowTitle(caption);
    dlg.setSizeGripEnabled(true);
    auto* title = new QLabel(heading, &dlg);
    title->setObjectName("HeadingLabel");
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setWordWrap(true);
    // A report's columns line up only in a fixed-pitch font, and only unwrapped.
    auto* view = new QPlainTextEdit(DisplayText(text), &dlg);
    view->setObjectName("TextView");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(ReportFont());
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    copy->setObjectName("CopyBtn");
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("CloseBtn");
    close->setDefault(true);
    QObject::connect(copy, &QPushButton::clicked, &dlg,
                     [this, view] { setClipboardText(view->toPlainText()); });
    // Close has RejectRole, so both Close and Escape end the dialog through rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(title);
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    // Wide enough for the report's lines and the caption, tall enough for a few sections,
    // never beyond the screen.
    const QFontMetrics fm(view->font());
    int widest = 0;
    // Measures each line in pixels with the report font, because the width of the view depends on
    // it.
    for (const QString& line : view->toPlainText().split('\n'))
        widest = qMax(widest, fm.horizontalAdvance(line));
    const QRect screen =
        (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    // Adds 60 px to the widest line for the frame and scroll bar, and 140 px to the caption for
    // the title bar; whichever is larger is used. The width is capped at 90% of the screen, and
    // the height is the lesser of 36 lines and 80% of the screen. For example, a widest line of
    // 900 px, a caption of 150 px and a 1920x1080 screen give a width of 960 px; a line spacing of
    // 17 px gives a height of 612 px.
    const int width = qMax(widest + 60, dlg.fontMetrics().horizontalAdvance(caption) + 140);
    dlg.resize(qMin(width, screen.width() * 9 / 10),
               qMin(fm.lineSpacing() * 36, screen.height() * 8 / 10));
    dlg.exec();
}

}  // namespace pellmora
