/*
 * A QTextBrowser that does its own navigation. With openLinks off, clicks go to linkClicked, which
 * resolves relative links and calls Navigate. Navigate asks the BeforeNavigate hook first, clears
 * the view for about: addresses, hands non-local URLs to the desktop, reloads a page already shown
 * and otherwise calls setSource. loadResource reads local HTML pages itself: it decodes them by
 * their declared charset, unwraps commented style sheets and applies PageFilter. current_ follows
 * every source change, including moves through history. One lazily created printer is shared by
 * printing, preview, page setup and the page layout of PDF saving.
 */
#include "app/ui/HtmlView.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "app/Prompter.h"
#include "platform/FileUtils.h"

namespace pellmora {

QString UnwrapStyleComments(const QString& page) {
    // The match is non-greedy, so each style block is handled on its own rather than spanning from
    // the first opening tag to the last closing tag.
    static const QRegularExpression style(
        "(<style[^>]*>)(.*?)(</style>)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype from = 0;
    for (auto it = style.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString rules = m.captured(2);
        // For example, "<style><!-- p{color:red} --></style>" becomes "<style> p{color:red}
        // </style>".
        rules.replace("<!--", "").replace("-->", "");
        out += QStringView(page).mid(from, m.capturedStart() - from);
        out += m.captured(1) + rules + m.captured(3);
        from = m.capturedEnd();
    }
    // No style block matched, so the page is returned unchanged without being copied.
    if (from == 0) return page;
    out += QStringView(page).mid(from);
    return out;
}

HtmlView::HtmlView(Prompter& prompter, QWidget* parent)
    : QTextBrowser(parent), prompter_(prompter) {
    setObjectName("HtmlView");
    // Every link passes the hook first; we navigate ourselves.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::linkClicked);
    // Also the history's moves and reloads end here.
    connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        current_ = url;
        Q_EMIT NavigateComplete(url);
    });
}

HtmlView::~HtmlView() = default;

QPrinter& HtmlView::Printer() {
    // The printer is created on first use, so a view that never prints needs no printer.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void HtmlView::Navigate(const QString& target) {
    if (target.compare("about:blank", Qt::CaseInsensitive) == 0) {
        Navigate(QUrl("about:blank"));
        return;
    }
    const QUrl url(target);
    // A scheme of two or more characters is taken as a URL; no scheme, or a one-letter one such as
    // the drive in "C:/x.htm", means a file path, made absolute from the current directory.
    Navigate(url.scheme().size() > 1 ? url
                                     : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void HtmlView::Navigate(const QUrl& url) {
    // The hook sees every target, including about: and external addresses.
    if (BeforeNavigate && BeforeNavigate(url)) return;
    if (url.scheme() == "about") {
        clear();
        current_ = url;
        Q_EMIT NavigateComplete(url);
        return;
    }
    if (!url.isLocalFile()) {
        // The page shown stays as it is; the external address opens in the desktop's handler.
        QDesktopServices::openUrl(url);
        return;
    }
    // The same file written anew: read it again.
    if (url.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment)) {
        reload();
        if (url.hasFragment()) scrollToAnchor(url.fragment());
        return;
    }
    setSource(url);
}

void HtmlView::linkClicked(const QUrl& link) {
    // Relative links are taken from the page's place; the private schemes stay as written.
    const QUrl url = link.scheme().isEmpty() && source().isValid() ? source().resolved(link) : link;
    Navigate(url);
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::HtmlResource || !name.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    QFile f(name.toLocalFile());
    // An unreadable file yields an empty QVariant, and the view shows nothing for it.
    if (!f.open(QIODevice::ReadOnly)) return QVariant();
    const QByteArray bytes = f.readAll();
    // The page's own charset, as it declares it; UTF-8 when it names none we know.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = UnwrapStyleComments(decoder.decode(bytes));
    // The filter sees the decoded and unwrapped text; the file on disk is never changed.
    if (PageFilter) text = PageFilter(text);
    return text;
}

void HtmlView::GoBack() {
    if (isBackwardAvailable()) backward();
}

void HtmlView::GoForward() {
    if (isForwardAvailable()) forward();
}

bool HtmlView::Print() {
    QPrinter& printer = Printer();
    // A native printer with no name is set to the system default; with no default, the user is
    // told and nothing prints.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty()) {
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (def.isNull()) {
            prompter_.message("No printer is set up.", "Error...", MsgIcon::Error);
            return false;
        }
        printer.setPrinterName(def.printerName());
    }
    document()->print(&printer);
    return true;
}

void HtmlView::PrintWithDialog() {
    // The dialog edits the shared printer, so a later Print uses the same choices.
    QPrintDialog dlg(&Printer(), this);
    if (dlg.exec() == QDialog::Accepted) document()->print(&Printer());
}

void HtmlView::PrintPreview() {
    QPrintPreviewDialog dlg(&Printer(), this);
    // The preview redraws through paintRequested whenever its settings change.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { document()->print(p); });
    dlg.exec();
}

void HtmlView::PageSetup() {
    QPageSetupDialog dlg(&Printer(), this);
    dlg.exec();
}

bool HtmlView::SaveAs(const QString& file, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Output goes to a temporary sibling, and commit runs only after the whole content was written
    // without error.
    TempSibling temp(file);
    if (!temp.ok()) return fail(temp.error());
    if (file.endsWith(".pdf", Qt::CaseInsensitive)) {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(temp.path());
        // The PDF takes the shared printer's page layout when one was already created, otherwise
        // the default layout.
        if (printer_) pdf.setPageLayout(printer_->pageLayout());
        document()->print(&pdf);
    } else {
        // The page as it was written, in its own charset; a page made here as HTML.
        QByteArray bytes;
        // A local page is copied byte for byte, in its own charset and with its comments, not as
        // the filtered text shown.
        if (current_.isLocalFile()) {
            QFile in(current_.toLocalFile());
            if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
            bytes = in.readAll();
        } else {
            bytes = toHtml().toUtf8();
        }
        QFile out(temp.path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size() || !out.flush())
            return fail(out.errorString());
    }
    const int mode = filePermissionBits(file);
    QString why;
    // The target's existing permission bits are kept; a negative result falls back to 0644.
    if (!temp.commit(mode >= 0 ? unsigned(mode) : 0644U, false, &why)) return fail(why);
    return true;
}

QString ChooseSaveName(Prompter& prompter, const FileDialogRequest& request,
                       const QString& defaultSuffix) {
    const QStringList chosen = prompter.askFiles(request);
    // A cancelled dialog, or an empty first answer, gives an empty name.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return QString();
    QString file = chosen.first();
    // The dialog asked about the name as typed; a name that gets the suffix here is asked about
    // now.
    if (QFileInfo(file).suffix().isEmpty() && !defaultSuffix.isEmpty()) {
        // For example, "news" becomes "news.htm"; the user is asked only if that file already
        // exists.
        file += "." + defaultSuffix;
        if (QFileInfo::exists(file) &&
            prompter.message(QString("%1 already exists.\r\nDo you want to replace it?")
                                 .arg(QFileInfo(file).fileName()),
                             "Confirm Save As", MsgIcon::Warning, MsgButtons::YesNo) != Answer::Yes)
            return QString();
    }
    return file;
}

void HtmlView::SaveAsDialog() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::SaveFile;
    r.caption = "Save as";
    r.fileName = "page.htm";
    r.filter = "HTML files (*.htm *.html);;PDF files (*.pdf);;All files (*)";
    // "htm" is the suffix added when the typed name has none.
    const QString file = ChooseSaveName(prompter_, r, "htm");
    if (file.isEmpty()) return;
    QString why;
    if (!SaveAs(file, &why))
        prompter_.message(QString("Cannot create file \"%1\".\r\n%2").arg(file, why), "Error...",
                          MsgIcon::Error);
}

}  // namespace pellmora
