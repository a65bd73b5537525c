/*
 * Declares the overwrite dialog and an asker that puts it behind TOverwriteAsker.
 * TQtOverwriteAsker keeps the prompter and parent it was given and answers each AskOverwrite by
 * calling TdlgOverwrite::Ask with them.
 */
#pragma once

#include <QDialog>

#include "fileops/CopyFileThread.h"

class QLabel;
class QPushButton;

namespace pellmora {

class Prompter;

// "Question...": overwrite a file, resume it, or leave it.
class TdlgOverwrite : public QDialog {
    Q_OBJECT
public:
    TdlgOverwrite(const QString& existingFile, const QString& newFile, int iconKind,
                  bool showCompareLink, bool showContinue, Prompter& prompter,
                  QWidget* parent = nullptr);

    QLabel* IconImage = nullptr;
    QLabel* ExistingLabel = nullptr;
    QLabel* NewLabel = nullptr;
    QLabel* CompareLink = nullptr;
    QPushButton* OverwriteBtn = nullptr;
    QPushButton* ContinueBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // 0 for "Cancel" or closing, 1 for "&Overwrite", 2 for "Continue".
    int Answer() const { return answer_; }
    void CompareLinkClick();

    // Blocks until the dialog closes, then returns Answer.
    static int Ask(const QString& existingFile, const QString& newFile, int iconKind,
                   bool showCompareLink, bool showContinue, Prompter& prompter,
                   QWidget* parent = nullptr);

private:
    QString existing_;
    QString new_;
    Prompter& prompter_;
    // Starts at 0, so a dialog closed before any button is pressed answers as Cancel.
    int answer_ = 0;
};

// The overwrite question with the real dialog.
class TQtOverwriteAsker : public TOverwriteAsker {
public:
    // The prompter is kept by reference and must outlive the asker.
    explicit TQtOverwriteAsker(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent) {}
    int AskOverwrite(const QString& existingFile, const QString& newFile, int iconKind,
                     bool showCompareLink, bool showContinue) override {
        return TdlgOverwrite::Ask(existingFile, newFile, iconKind, showCompareLink, showContinue,
                                  prompter_, parent_);
    }

private:
    Prompter& prompter_;
    // Used as each dialog's parent; it may be null.
    QWidget* parent_;
};

}  // namespace pellmora
