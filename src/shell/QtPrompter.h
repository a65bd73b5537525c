#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QMessageBox;

#include "app/Prompter.h"

namespace pellmora {

class TAppContext;

// The prompting interface with the program's real dialogs.
class QtPrompter : public Prompter {
public:
    QtPrompter() = default;

    void setContext(TAppContext* ctx) { ctx_ = ctx; }
    void setSplash(QWidget* splash) { splash_ = splash; }
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override;
    PasswordAnswer askCataloguePassword(bool locked) override;
    bool selectCatalogue(int mode) override;
    bool importCatalogue(const CatalogueImportRequest& request) override;
    void releaseSplash() override;
    void setClipboardText(const QString& text) override;
    int selectSource(const SourceChoice& choice) override;
    bool waitForDisc(TDiscWaiter& waiter) override;
    void showHtmlFile(const QString& file, const QString& options) override;
    QString selectFile(const QString& caption, const QString& prompt,
                       const QString& startFolder) override;
    QString selectFolder(const QString& caption, const QString& prompt) override;
    QStringList askFiles(const FileDialogRequest& request) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                    bool multiLine) override;
    bool selectFolderWithMask(const QString& caption, const QString& prompt,
                              const QString& initialFolder, QString& folder, QString& mask,
                              bool& subfolders) override;

private:
    TAppContext* ctx_ = nullptr;
    QPointer<QWidget> splash_;
    QPointer<QWidget> parent_;
};

// Widens a message box so that its caption is shown whole.
void KeepCaptionWhole(QMessageBox& box);

// Message texts keep CR LF line breaks; a label shows LF only.
QString DisplayText(const QString& text);

}  // namespace pellmora
