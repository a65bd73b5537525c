/*
 * Runs a dialog that edits one record at a time through a TRecordEditSession, with an optional
 * list of records to switch between. The controls built by buildPages are bound to columns.
 * loadRecord copies session values into them with loading_ set, so their change signals do not
 * write back, and user edits pass through storeField into the session. RefreshView fills the
 * controls that are not bound, plus the lists tied to the current page. The record is stored on
 * OK, when switching records and before assigning a file, and storeShown settles conflicts by
 * asking the user.
 */
#include "records/ui/EditDataUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppInfo.h"
#include "app/Prompter.h"
#include "browser/RecordQuery.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Captions appear in the same order as the pages added by buildPages, so a list row and a stack
// index are the same number.
const char* const kPageNames[TfrmEditData::kPageCount] = {
    "General Info", "Description", "Tags",      "HDD Info", "CD Info",
    "LAN Info",     "FTP Info",    "View Info", "Movie",    "Archive"};

// Turns stored CR LF breaks into LF for QPlainTextEdit; boundMemo does the reverse when storing.
QString memoText(const QString& stored) {
    QString s = stored;
    return s.replace("\r\n", "\n");
}

}  // namespace

TfrmEditData::TfrmEditData(TMainDataModule& dm, Prompter& prompter, QWidget* parent)
    : QDialog(parent), dm_(dm), prompter_(prompter), session_(dm) {
    setObjectName("frmEditData");
    setWindowTitle("Data editor...");

    RecordsPanel = new QWidget;
    RecordsPanel->setObjectName("RecordsPanel");
    auto* left = new QVBoxLayout(RecordsPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new QLabel("Select records to edit"));
    RecordList = new QTreeWidget;
    RecordList->setObjectName("RecordList");
    RecordList->setColumnCount(2);
    RecordList->setHeaderLabels({"Name", "N"});
    RecordList->setHeaderHidden(true);
    RecordList->hideColumn(1);
    RecordList->setRootIsDecorated(false);
    RecordList->setSelectionMode(QAbstractItemView::SingleSelection);
    RecordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecordList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RecordList->setMinimumWidth(60);
    left->addWidget(RecordList, 1);
    RecordsPanel->setFixedWidth(165);

    auto* header = new QGridLayout;
    header->setHorizontalSpacing(4);
    header->setVerticalSpacing(0);
    const auto headerPair = [header](const QString& caption, const char* name, int row, int col) {
        header->addWidget(new QLabel(caption), row, col);
        auto* value = new QLabel;
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        header->addWidget(value, row, col + 1);
        return value;
    };
    IdValue = headerPair("ID:", "IdValue", 0, 0);
    CreateDateValue = headerPair("Creation date:", "CreateDateValue", 0, 2);
    LuDateValue = headerPair("Last update date:", "LuDateValue", 1, 2);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    AssignLink = new QLabel("<a href=\"#\">Assign file...</a>");
    AssignLink->setObjectName("AssignLink");
    header->addWidget(AssignLink, 1, 0, 1, 2);

    PageList = new QListWidget;
    PageList->setObjectName("PageList");
    for (const char* name : kPageNames) PageList->addItem(name);
    PageList->setFixedWidth(84);
    Pages = new QStackedWidget;
    Pages->setObjectName("Pages");
    buildPages();

    auto* body = new QHBoxLayout;
    body->addWidget(PageList);
    body->addWidget(Pages, 1);

    PrevBtn = new QPushButton("< Prev");
    PrevBtn->setObjectName("PrevBtn");
    NextBtn = new QPushButton("Next >");
    NextBtn->setObjectName("NextBtn");
    OkBtn = new QPushButton("OK");
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel");
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PrevBtn);
    buttons->addWidget(NextBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);

    auto* right = new QVBoxLayout;
    right->addLayout(header);
    right->addLayout(body, 1);
    right->addLayout(buttons);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(RecordsPanel);
    outer->addLayout(right, 1);

    connect(PageList, &QListWidget::currentRowChanged, this, [this](int row) {
        // SetPage blocks PageList's signals while it moves the row, so this handler reacts only to
        // the user's clicks. The index check also skips a refresh when the page is already shown.
        if (row >= 0 && row != Pages->currentIndex()) SetPage(row);
    });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &TfrmEditData::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(RecordList, &QTreeWidget::currentItemChanged, this, [this] { RecordListSelect(); });
    connect(AssignLink, &QLabel::linkActivated, this, [this] { AssignFileClick(); });
    // The dialog starts in single-record mode with the records panel hidden.
    SetMode(false);
}

TfrmEditData::~TfrmEditData() = default;

void TfrmEditData::SetMode(bool several) {
    RecordsPanel->setVisible(several);
    // The width is 567 with the record list and 390 without it. The height is at least 420 and is
    // never reduced.
    resize(several ? 567 : 390, qMax(height(), 420));
}

void TfrmEditData::FillRecordList(const QList<QPair<QString, QString>>& entries) {
    // Signals are blocked so that clearing the list and selecting the first entry does not run
    // RecordListSelect, which would store and locate a record. The second column holds the
    // record's N, which RecordListSelect passes to Locate.
    const QSignalBlocker block(RecordList);
    RecordList->clear();
    for (const auto& e : entries) new QTreeWidgetItem(RecordList, {e.first, e.second});
    if (RecordList->topLevelItemCount() > 0)
        RecordList->setCurrentItem(RecordList->topLevelItem(0));
}

// The order matters. The session starts before lookups and values are read from it, then
// loadRecord fills the bound controls, and SetPage(0) refreshes everything else.
bool TfrmEditData::ShowModal() {
    session_.Start();
    fillLookups();
    loadRecord();
    SetPage(0);
    return exec() == QDialog::Accepted;
}

int TfrmEditData::Page() const { return Pages->currentIndex(); }

void TfrmEditData::SetPage(int page) {
    // Requests outside the range are clamped, so Next on the last page and Prev on the first page
    // stay where they are.
    page = qBound(0, page, kPageCount - 1);
    Pages->setCurrentIndex(page);
    {
        const QSignalBlocker block(PageList);
        PageList->setCurrentRow(page);
    }
    NextBtn->setEnabled(page < kPageCount - 1);
    PrevBtn->setEnabled(page > 0);
    RefreshView();
}

void TfrmEditData::NextBtnClick() { SetPage(Page() + 1); }

void TfrmEditData::PrevBtnClick() { SetPage(Page() - 1); }

// ---------------------------------------------------------------- binding

QVariant TfrmEditData::fieldValue(const QString& column) { return session_.Value(column); }

// Every bound control's signal ends here, and nothing is stored while loading_ is set.
void TfrmEditData::storeField(const QString& column, const QVariant& value) {
    if (loading_) return;
    // A refused change is logged by the session; the control shows it until the next load.
    (void)session_.SetValue(column, value);
}

// Replaces the drop-down items but keeps the typed text: index -1 leaves no item chosen and the
// saved text is put back. loading_ is forced on so the change signals store nothing. Its earlier
// value is then restored rather than cleared, so a call made during a load leaves loading_ set.
void TfrmEditData::fillList(QComboBox* combo, const QStringList& items) {
    const bool was = loading_;
    loading_ = true;
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    loading_ = was;
}

// Fills each lookup combo with caption and id pairs. A database error only gets logged and leaves
// that combo empty, so the dialog still opens.
void TfrmEditData::fillLookups() {
    const bool was = loading_;
    loading_ = true;
    const auto fill = [](QComboBox* combo,
                         const std::function<QList<QPair<QString, int>>()>& read) {
        combo->clear();
        try {
            for (const auto& [text, id] : read()) combo->addItem(text, id);
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "cannot read a lookup list:" << e.text();
        }
    };
    fill(GenreCombo, [this] { return dm_.Store().Genres(); });
    fill(CdTypeCombo, [this] { return dm_.Store().DiscTypes(); });
    loading_ = was;
}

// Copies each bound column from the session into its control. A lookup combo selects the item
// whose data equals the stored id; when the value is null, or when findData finds no such item,
// nothing is selected.
void TfrmEditData::loadRecord() {
    loading_ = true;
    for (const Binding& b : bindings_) {
        const QVariant v = fieldValue(b.column);
        switch (b.kind) {
            case BindKind::Line:
                static_cast<QLineEdit*>(b.widget)->setText(v.toString());
                break;
            case BindKind::Memo:
                static_cast<QPlainTextEdit*>(b.widget)->setPlainText(memoText(v.toString()));
                break;
            case BindKind::Check:
                // Any non-zero value checks the box, and a null value reads as 0.
                static_cast<QCheckBox*>(b.widget)->setChecked(v.toLongLong() != 0);
                break;
            case BindKind::Text:
                static_cast<QComboBox*>(b.widget)->setEditText(v.toString());
                break;
            case BindKind::Lookup: {
                auto* combo = static_cast<QComboBox*>(b.widget);
                combo->setCurrentIndex(v.isNull() ? -1 : combo->findData(v.toInt()));
                break;
            }
        }
    }
    loading_ = false;
    RefreshView();
}

void TfrmEditData::tellNotStored() {
    prompter_.message("The record could not be saved; your changes are kept.\n" + session_.Error(),
                      "Error...", MsgIcon::Error);
}

// Moves the list selection back to the record the controls show by matching its N against the
// hidden column. Signals are blocked so RecordListSelect does not run again. When nothing matches,
// no row is selected.
void TfrmEditData::selectShownRecord() {
    const QString shown = fieldValue("N").toString();
    const QSignalBlocker block(RecordList);
    for (int i = 0; i < RecordList->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = RecordList->topLevelItem(i); item->text(1) == shown) {
            RecordList->setCurrentItem(item);
            return;
        }
    RecordList->setCurrentItem(nullptr);
}

// Returns true when nothing is left to store and false when the user must stay on the shown
// record; settling chooses Settle over Store. On failure it loops. A deleted record is dropped and
// counts as done. A change made elsewhere offers Reload, Overwrite or Cancel. Any other failure is
// reported.
bool TfrmEditData::storeShown(bool settling) {
    using Conflict = TRecordEditSession::Conflict;
    bool stored = settling ? session_.Settle() : session_.Store();
    while (!stored) {
        if (session_.LastConflict() == Conflict::Deleted) {
            prompter_.message(session_.ConflictText(), "Record deleted", MsgIcon::Warning);
            session_.Drop();
            return true;  // nothing is left to store
        }
        if (session_.LastConflict() != Conflict::Changed) {
            tellNotStored();
            return false;
        }
        const int answer = prompter_.choose(session_.ConflictText(), "Record changed",
                                            MsgIcon::Warning, {"Reload", "Overwrite", "Cancel"});
        if (answer == 0) {
            // Their values on display, ours dropped; the user looks before going on.
            if (session_.Reload()) {
                loadRecord();
                return false;
            }
            // Reload found the record gone, so the next pass reaches the Deleted branch, which
            // drops it.
            if (session_.LastConflict() == Conflict::Deleted) continue;
            prompter_.message("The record cannot be shown.\n" + session_.Error(), "Error...",
                              MsgIcon::Error);
            loadRecord();
            return false;
        }
        if (answer != 1) return false;  // back to the edit with what was typed
        // Overwrite can fail again, in which case the loop examines the new conflict.
        stored = session_.Overwrite();
    }
    return true;
}

// The current item is the record wanted next. The shown record is stored first, and when that
// fails the selection returns to it. loadRecord runs in both remaining cases, showing either the
// new record or, after a failed Locate, the same one.
void TfrmEditData::RecordListSelect() {
    QTreeWidgetItem* item = RecordList->currentItem();
    if (!item) return;
    if (!storeShown(true)) {
        selectShownRecord();
        return;
    }
    if (!session_.Locate(item->text(1))) {
        // The controls keep showing the record they edit; so does the list.
        prompter_.message("The record cannot be shown.\n" + session_.Error(), "Error...",
                          MsgIcon::Error);
        selectShownRecord();
    }
    loadRecord();
}

// Stays open when storing fails. When the store found the record deleted, the dialog closes as
// rejected, so ShowModal returns false.
void TfrmEditData::accept() {
    if (!storeShown(false)) return;
    // A record deleted meanwhile was not stored: nothing was edited.
    if (session_.LastConflict() == TRecordEditSession::Conflict::Deleted) {
        QDialog::reject();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- unbound controls

void TfrmEditData::RefreshView() {
    const bool was = loading_;
    loading_ = true;
    const int page = Page();
    // Distinct-value lists are read only while their page is shown: page 9 is Archive, 8 is Movie
    // and 7 is View Info.
    if (page == 9)
        fillList(CopyrightCombo, [this] {
            QStringList l;
            dm_.ListDistinctValues("COPYRIGHT", l);
            return l;
        }());
    if (page == 8)
        fillList(CountryCombo, [this] {
            QStringList l;
            dm_.ListDistinctValues("COUNTRY", l);
            return l;
        }());
    if (page == 7) {
        const auto rows = TRecordEditSession::InfoRows(fieldValue("INFO").toString());
        InfoGrid->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            InfoGrid->setItem(r, 0, new QTableWidgetItem(rows[r].first));
            InfoGrid->setItem(r, 1, new QTableWidgetItem(rows[r].second));
        }
    }
    const int rating = fieldValue("RATING").toInt();
    if (page == 0) {
        for (int i = 0; i < 6; ++i) RatingBtn[i]->setChecked(i == rating);
        // When CategoryList is set, it supplies the category names in place of AllCategoriesOf.
        QStringList categories = CategoryList ? CategoryList() : AllCategoriesOf(dm_);
        fillList(CategoryCombo, categories);
        // fillList puts back the combo's previous text, so the stored category has to be set
        // explicitly.
        CategoryCombo->setEditText(fieldValue("CATEGORY").toString());
    }
    const QList<QPixmap>& pictures = RatingImageList();
    for (int i = 0; i < 6; ++i)
        RatingBtn[i]->setIcon(QIcon(pictures.at(RatingBtn[i]->isChecked() ? i : i + 6)));
    CrcLabel->setText(TRecordEditSession::CrcText(fieldValue("ADAPTIVE_CRC")));
    YearCombo->setEditText(QString::number(fieldValue("YEAR").toLongLong()));
    const auto setDate = [this](QDateTimeEdit* picker, const char* column) {
        const QDateTime dt = session_.DateValue(column);
        // An invalid date shows the minimum moment, which the picker displays as blank.
        picker->setDateTime(dt.isValid() ? dt : picker->minimumDateTime());
    };
    setDate(CreateDatePicker, "MOVIE_CREATE_DATE");
    setDate(CastDatePicker, "MOVIE_CAST_DATE");
    IdValue->setText(fieldValue("N").toString());
    CreateDateValue->setText(fieldValue("CREATE_DATE").toString());
    LuDateValue->setText(fieldValue("LU_DATE").toString());
    // Restored rather than cleared, so a call made during loadRecord leaves loading_ set until
    // loadRecord ends.
    loading_ = was;
}

void TfrmEditData::RatingBtnClick(int rating) {
    // The value is stored first, so that RefreshView reads back the new rating to check one button
    // and redraw every icon.
    storeField("RATING", rating);
    RefreshView();
}

void TfrmEditData::YearChange(const QString& text) {
    if (loading_) return;
    if (text == "<none>") {
        storeField("YEAR", 0);
        return;
    }
    bool ok = false;
    // For example, " 1987 " stores 1987, while "19x" stores nothing.
    const int year = text.trimmed().toInt(&ok);
    if (ok) storeField("YEAR", year);
    // A text that is not a year shows the stored year again.
    RefreshView();
}

// ---------------------------------------------------------------- assign file

void TfrmEditData::AssignFileClick() {
    const QString path = prompter_.selectFile("Assign...", "Specify file name",
                                              LastImportFolder ? LastImportFolder() : QString());
    // An empty path means the file chooser was cancelled.
    if (path.isEmpty()) return;
    if (QFileInfo(path).isDir()) {
        prompter_.message("Use \"Import folder content\" command instead.", kAppTitle,
                          MsgIcon::Warning);
        return;
    }
    if (prompter_.message("The database data may be overwritten, proceed?", "Confirm...",
                          MsgIcon::Warning, MsgButtons::YesNo) != Answer::Yes)
        return;
    // What was typed is stored first, asking when someone else changed the record.
    if (!storeShown(true)) return;
    // The following loadRecord shows what AssignFile wrote, or the stored values when it failed.
    if (!session_.AssignFile(path))
        prompter_.message("Operation failed.", QString(), MsgIcon::Error);
    loadRecord();
}

}  // namespace pellmora
