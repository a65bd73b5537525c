#pragma once

#include <QDialog>

#include "browser/TagEditor.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace pellmora {

// "Tag properties...": name, description and picture of a tag.
class TdlgTagEdit : public QDialog {
    Q_OBJECT
public:
    explicit TdlgTagEdit(QWidget* parent = nullptr);

    void Show(const TTagEdit& tag);
    TTagEdit Result() const;

    QLineEdit* NameEdit() const { return name_; }
    QPlainTextEdit* DescriptionEdit() const { return description_; }
    QListWidget* PictureList() const { return pictures_; }
    QPushButton* OkButton() const { return ok_; }
    // Says why a name with a line break cannot be taken; hidden otherwise.
    QLabel* NameProblemLabel() const { return nameProblem_; }

private:
    void updateOk();

    QLineEdit* name_;
    QPlainTextEdit* description_;
    QListWidget* pictures_;
    QLabel* nameProblem_;
    QPushButton* ok_;
};

// The real tag dialog behind the tag commands.
class TQtTagEditor : public TTagEditor {
public:
    explicit TQtTagEditor(QWidget* parent) : parent_(parent) {}
    bool EditTag(TTagEdit& tag) override;

private:
    QWidget* parent_;
};

}  // namespace pellmora
