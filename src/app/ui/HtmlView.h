#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <memory>

class QPrinter;

namespace pellmora {

class Prompter;
struct FileDialogRequest;

// Our view's parser drops a style sheet that sits in an HTML comment, as pages
// have long written them for old browsers: the page as shown loses the comment marks.
QString UnwrapStyleComments(const QString& page);

// The save dialog's answer, with defaultSuffix added to a name typed without
// one (and the user asked before that name replaces a file); empty on cancel.
QString ChooseSaveName(Prompter& prompter, const FileDialogRequest& request,
                       const QString& defaultSuffix);

// The program's embedded browser: local pages, a hook before each navigation
// that can cancel it (for the program's own link schemes), history, printing
// and saving. Relative pictures and style sheets resolve against the page's folder.
class HtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlView(Prompter& prompter, QWidget* parent = nullptr);
    ~HtmlView() override;

    // Runs before a navigation; returning true cancels it.
    std::function<bool(const QUrl& url)> BeforeNavigate;
    // Adapts a page's text for this view before it is shown; the file keeps its own.
    std::function<QString(const QString& page)> PageFilter;

    // A local file (path or file URL) or "about:blank". A page shown already is read again.
    void Navigate(const QString& target);
    void Navigate(const QUrl& url);
    QUrl CurrentUrl() const { return current_; }

    void GoBack();
    void GoForward();

    // Printing on the default printer without a dialog; false when nothing was printed.
    bool Print();
    void PrintWithDialog();
    void PrintPreview();
    void PageSetup();

    // The page as written (HTML), or as PDF when the name ends in ".pdf".
    [[nodiscard]] bool SaveAs(const QString& file, QString* error = nullptr);
    // Asks for a name, then saves; a failure is told to the user.
    void SaveAsDialog();

    // The printer the page setup and print commands share.
    QPrinter& Printer();

Q_SIGNALS:
    void NavigateComplete(const QUrl& url);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void linkClicked(const QUrl& link);

    Prompter& prompter_;
    std::unique_ptr<QPrinter> printer_;
    QUrl current_;
};

}  // namespace pellmora
