#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QVariant>
#include <functional>

#include "records/RecordEditSession.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace pellmora {

class Prompter;
class TMainDataModule;

// The twelve rating pictures: 0-5 for a chosen rating, 6-11 for the same ratings unchosen.
const QList<QPixmap>& RatingImageList();

// "Data editor...": every column of MainTable's current row on ten pages. It
// changes the row through its edit session; "OK" stores the row on display and
// moving to another record in several-records mode stores the one left. A row
// the catalogue refuses stays on display with what was typed, and the user is told.
class TfrmEditData : public QDialog {
    Q_OBJECT
public:
    TfrmEditData(TMainDataModule& dm, Prompter& prompter, QWidget* parent = nullptr);
    ~TfrmEditData() override;

    // The main window's category list; the catalogue's categories when unset.
    std::function<QStringList()> CategoryList;
    // The folder of the main window's last file import.
    std::function<QString()> LastImportFolder;

    static constexpr int kPageCount = 10;

    void SetMode(bool several);
    // Several-records mode: (caption, record number) per record; the first is selected.
    void FillRecordList(const QList<QPair<QString, QString>>& entries);
    // Shows the dialog modally from page 0; true on "OK".
    bool ShowModal();
    // Re-reads the controls that are not bound to a column.
    void RefreshView();
    // "OK": closes only when the record on display could be stored.
    void accept() override;
    void SetPage(int page);
    int Page() const;

    void NextBtnClick();
    void PrevBtnClick();
    void RecordListSelect();
    void AssignFileClick();
    void RatingBtnClick(int rating);
    void YearChange(const QString& text);

    // Header.
    QLabel* IdValue = nullptr;
    QLabel* CreateDateValue = nullptr;
    QLabel* LuDateValue = nullptr;
    QLabel* AssignLink = nullptr;
    QListWidget* PageList = nullptr;
    QStackedWidget* Pages = nullptr;
    QWidget* RecordsPanel = nullptr;
    QTreeWidget* RecordList = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* PrevBtn = nullptr;

    // General Info.
    QLineEdit* TitleEdit = nullptr;
    QLineEdit* OriginalTitleEdit = nullptr;
    QCheckBox* PhantomCheck = nullptr;
    QLabel* CrcLabel = nullptr;
    QPlainTextEdit* AltNamesMemo = nullptr;
    QComboBox* CategoryCombo = nullptr;
    QComboBox* GenreCombo = nullptr;
    QToolBar* RatingBar = nullptr;
    QToolButton* RatingBtn[6] = {};
    // Description, Tags.
    QPlainTextEdit* DescriptionMemo = nullptr;
    QPlainTextEdit* NotesMemo = nullptr;
    QPlainTextEdit* KeywordsMemo = nullptr;
    QPlainTextEdit* TagsMemo = nullptr;
    // Locations.
    QCheckBox* HddCheck = nullptr;
    QLineEdit* HddFullNameEdit = nullptr;
    QCheckBox* CdCheck = nullptr;
    QLineEdit* CdFileNameEdit = nullptr;
    QComboBox* CdTypeCombo = nullptr;
    QCheckBox* LanCheck = nullptr;
    QLineEdit* LanUrlEdit = nullptr;
    QCheckBox* FtpCheck = nullptr;
    QLineEdit* FtpUrlEdit = nullptr;
    // View Info.
    QTableWidget* InfoGrid = nullptr;
    // Movie.
    QLineEdit* DirectorEdit = nullptr;
    QLineEdit* ProducerEdit = nullptr;
    QComboBox* CountryCombo = nullptr;
    QComboBox* YearCombo = nullptr;
    QPlainTextEdit* ActorsMemo = nullptr;
    // Archive.
    QDateTimeEdit* CreateDatePicker = nullptr;
    QDateTimeEdit* CastDatePicker = nullptr;
    QLineEdit* MediaIdEdit = nullptr;
    QLineEdit* CameramanEdit = nullptr;
    QLineEdit* CreatorEdit = nullptr;
    QPlainTextEdit* AuthorsMemo = nullptr;
    QComboBox* CopyrightCombo = nullptr;

private:
    enum class BindKind { Line, Memo, Check, Text, Lookup };
    struct Binding {
        QWidget* widget;
        QString column;
        BindKind kind;
    };

    void buildPages();
    QWidget* generalPage();
    QWidget* movieAndArchivePage(bool movie);
    QLineEdit* boundLine(const QString& column);
    QPlainTextEdit* boundMemo(const QString& column);
    QCheckBox* boundCheck(const QString& caption, const QString& column);
    QComboBox* boundText(const QString& column);
    QComboBox* boundLookup(const QString& column);
    void fillLookups();
    void fillList(QComboBox* combo, const QStringList& items);
    void loadRecord();
    void storeField(const QString& column, const QVariant& value);
    QVariant fieldValue(const QString& column);
    // Puts the record list's selection back on the record on display.
    void selectShownRecord();
    void tellNotStored();
    // Stores the record on display (settling: only when something was typed) and
    // asks when another client changed it meanwhile. True when the dialog may go on
    // to another record or close.
    bool storeShown(bool settling);

    TMainDataModule& dm_;
    Prompter& prompter_;
    QList<Binding> bindings_;
    TRecordEditSession session_;
    bool loading_ = false;
};

}  // namespace pellmora
