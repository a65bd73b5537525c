// The ten pages of the record edit dialog and their column bindings.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "records/ui/EditDataUnit.h"

namespace pellmora {

// Draws twelve 35×7 pictures once, on the first call. Indexes 0 to 5 are the coloured set for
// ratings 0 to 5, and indexes 6 to 11 are the grey set for the same ratings. RefreshView uses the
// grey picture i + 6 for any rating button that is not checked.
const QList<QPixmap>& RatingImageList() {
    static const QList<QPixmap> pictures = [] {
        QList<QPixmap> out;
        for (int set = 0; set < 2; ++set) {
            for (int rating = 0; rating <= 5; ++rating) {
                // Five small stars, as many filled as the rating; grey when not chosen.
                QPixmap p(35, 7);
                p.fill(Qt::transparent);
                QPainter g(&p);
                g.setRenderHint(QPainter::Antialiasing);
                for (int s = 0; s < 5; ++s) {
                    QPainterPath star;
                    for (int k = 0; k < 10; ++k) {
                        // The ten points alternate between an outer radius of 3.4 and an inner
                        // radius of 1.4, 36 degrees apart, starting straight up at −π/2, which
                        // traces a five-pointed star.
                        const double r = k % 2 ? 1.4 : 3.4;
                        const double a = -M_PI / 2 + k * M_PI / 5;
                        // Star s is centred at x = 3.5 + 7·s, so the five stars tile the 35-pixel
                        // width: star 0 sits at 3.5 and star 4 at 31.5.
                        const QPointF pt(3.5 + 7 * s + r * std::cos(a), 3.6 + r * std::sin(a));
                        if (k == 0)
                            star.moveTo(pt);
                        else
                            star.lineTo(pt);
                    }
                    star.closeSubpath();
                    // Stars below the rating are filled, so rating 3 fills stars 0, 1 and 2 and
                    // leaves stars 3 and 4 light.
                    const bool on = s < rating;
                    const QColor fill = set == 0
                                            ? (on ? QColor(240, 180, 0) : QColor(255, 255, 255))
                                            : (on ? QColor(160, 160, 160) : QColor(235, 235, 235));
                    g.setPen(set == 0 ? QColor(150, 100, 0) : QColor(140, 140, 140));
                    g.setBrush(fill);
                    g.drawPath(star);
                }
                out << p;
            }
        }
        return out;
    }();
    return pictures;
}

// Each bound helper names its widget after the column and records it in bindings_ so that
// loadRecord can fill it, then routes edits to storeField. textEdited fires only on typing and not
// on setText, so loads never write back through this path.
QLineEdit* TfrmEditData::boundLine(const QString& column) {
    auto* w = new QLineEdit;
    w->setObjectName(column);
    bindings_.append({w, column, BindKind::Line});
    connect(w, &QLineEdit::textEdited, this,
            [this, column](const QString& t) { storeField(column, t); });
    return w;
}

QPlainTextEdit* TfrmEditData::boundMemo(const QString& column) {
    auto* w = new QPlainTextEdit;
    w->setObjectName(column);
    bindings_.append({w, column, BindKind::Memo});
    // textChanged also fires on setPlainText during loadRecord, hence the loading_ check. Line
    // breaks are stored as CR LF, the reverse of what memoText does when loading.
    connect(w, &QPlainTextEdit::textChanged, this, [this, w, column] {
        if (!loading_) storeField(column, w->toPlainText().replace("\n", "\r\n"));
    });
    return w;
}

QCheckBox* TfrmEditData::boundCheck(const QString& caption, const QString& column) {
    auto* w = new QCheckBox(caption);
    w->setObjectName(column);
    bindings_.append({w, column, BindKind::Check});
    // toggled also fires on setChecked during a load, but storeField returns while loading_ is
    // set. The column receives 1 or 0.
    connect(w, &QCheckBox::toggled, this,
            [this, column](bool on) { storeField(column, on ? 1 : 0); });
    return w;
}

QComboBox* TfrmEditData::boundText(const QString& column) {
    auto* w = new QComboBox;
    w->setObjectName(column);
    w->setEditable(true);
    w->setInsertPolicy(QComboBox::NoInsert);
    bindings_.append({w, column, BindKind::Text});
    // editTextChanged also follows setEditText and the refills done by fillList, and both of those
    // run with loading_ set.
    connect(w, &QComboBox::editTextChanged, this, [this, column](const QString& t) {
        if (!loading_) storeField(column, t);
    });
    return w;
}

// A lookup combo is not editable. It stores the item's data, which is the id added by fillLookups,
// not the caption. activated fires only on a user's choice.
QComboBox* TfrmEditData::boundLookup(const QString& column) {
    auto* w = new QComboBox;
    w->setObjectName(column);
    bindings_.append({w, column, BindKind::Lookup});
    connect(w, &QComboBox::activated, this,
            [this, w, column](int i) { storeField(column, w->itemData(i)); });
    return w;
}

namespace {

// Makes a named page with a form layout and hands the layout back through form. WrapAllRows puts
// each label above its field.
QWidget* formPage(const char* name, QFormLayout*& form) {
    auto* page = new QWidget;
    page->setObjectName(name);
    form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setContentsMargins(4, 4, 4, 4);
    return page;
}

}  // namespace

QWidget* TfrmEditData::generalPage() {
    QFormLayout* f;
    QWidget* page = formPage("GeneralPage", f);
    TitleEdit = boundLine("NAME");
    f->addRow("Title:", TitleEdit);
    OriginalTitleEdit = boundLine("ORIGINAL_NAME");
    f->addRow("Original title:", OriginalTitleEdit);
    PhantomCheck = boundCheck("PHANTOM", "PHANTOM");
    // RefreshView replaces this text with the session's CrcText for ADAPTIVE_CRC.
    CrcLabel = new QLabel("adCRC: $FFFFFFFF");
    CrcLabel->setObjectName("CrcLabel");
    auto* row = new QHBoxLayout;
    row->addWidget(PhantomCheck);
    row->addStretch();
    row->addWidget(CrcLabel);
    f->addRow(row);
    AltNamesMemo = boundMemo("ALTNAMES");
    AltNamesMemo->setMaximumHeight(60);
    f->addRow("Filename list:", AltNamesMemo);
    CategoryCombo = boundText("CATEGORY");
    f->addRow("Category (type here for new):", CategoryCombo);
    GenreCombo = boundLookup("GENRE_ID");
    f->addRow("Genre:", GenreCombo);
    RatingBar = new QToolBar;
    RatingBar->setObjectName("RatingBar");
    // Matches the 35×7 size of the pictures from RatingImageList.
    RatingBar->setIconSize(QSize(35, 7));
    // Six buttons fit the narrow single-record width.
    RatingBar->setStyleSheet("QToolButton { padding: 1px; margin: 0px; }");
    // Button i stands for rating i, from 0 to 5. The buttons are checkable but not auto-exclusive,
    // and RefreshView checks only the one equal to the stored rating.
    for (int i = 0; i < 6; ++i) {
        RatingBtn[i] = new QToolButton;
        RatingBtn[i]->setObjectName(QString("RatingBtn%1").arg(i));
        RatingBtn[i]->setCheckable(true);
        RatingBtn[i]->setAutoExclusive(false);
        RatingBtn[i]->setToolTip(QString::number(i));
        RatingBar->addWidget(RatingBtn[i]);
        connect(RatingBtn[i], &QToolButton::clicked, this, [this, i] { RatingBtnClick(i); });
    }
    f->addRow("Rating:", RatingBar);
    return page;
}

// Builds the Movie page when movie is true and the Archive page otherwise. buildPages calls it
// once for each, and they become the last two pages.
QWidget* TfrmEditData::movieAndArchivePage(bool movie) {
    QFormLayout* f;
    if (movie) {
        QWidget* page = formPage("MoviePage", f);
        DirectorEdit = boundLine("DIRECTOR");
        f->addRow("Director:", DirectorEdit);
        ProducerEdit = boundLine("PRODUCER");
        f->addRow("Producer:", ProducerEdit);
        CountryCombo = boundText("COUNTRY");
        f->addRow("Country:", CountryCombo);
        // YearCombo is not in bindings_. It is written through YearChange and shown by
        // RefreshView.
        YearCombo = new QComboBox;
        YearCombo->setObjectName("YearCombo");
        YearCombo->setEditable(true);
        YearCombo->setInsertPolicy(QComboBox::NoInsert);
        YearCombo->addItem("<none>");
        for (int y = QDate::currentDate().year(); y >= 1950; --y)
            YearCombo->addItem(QString::number(y));
        connect(YearCombo, &QComboBox::textActivated, this,
                [this](const QString& t) { YearChange(t); });
        // textActivated covers a pick from the list, and editingFinished covers a year typed into
        // the edit.
        connect(YearCombo->lineEdit(), &QLineEdit::editingFinished, this,
                [this] { YearChange(YearCombo->currentText()); });
        f->addRow("Year:", YearCombo);
        ActorsMemo = boundMemo("ACTORS");
        f->addRow("Actors:", ActorsMemo);
        return page;
    }
    QWidget* page = formPage("ArchivePage", f);
    const auto picker = [this](const char* name, const QString& column) {
        auto* p = new QDateTimeEdit;
        p->setObjectName(name);
        p->setCalendarPopup(true);
        p->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
        // The earliest moment stands for no date.
        p->setMinimumDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        p->setSpecialValueText(" ");
        connect(p, &QDateTimeEdit::dateTimeChanged, this, [this, p, column](const QDateTime& dt) {
            if (loading_) return;
            storeField(column, dt == p->minimumDateTime()
                                   ? QVariant()
                                   : QVariant(dt.toString("yyyy-MM-dd HH:mm:ss")));
        });
        return p;
    };
    // The date pickers are not in bindings_. RefreshView sets them from the session's DateValue.
    CreateDatePicker = picker("CreateDatePicker", "MOVIE_CREATE_DATE");
    f->addRow("Movie create date:", CreateDatePicker);
    CastDatePicker = picker("CastDatePicker", "MOVIE_CAST_DATE");
    f->addRow("Movie cast date:", CastDatePicker);
    MediaIdEdit = boundLine("MEDIA_ID");
    f->addRow("Media ID", MediaIdEdit);
    CameramanEdit = boundLine("CAMERAMAN");
    f->addRow("Cameraman:", CameramanEdit);
    CreatorEdit = boundLine("CREATOR");
    f->addRow("Creator:", CreatorEdit);
    AuthorsMemo = boundMemo("AUTHORS");
    f->addRow("Authors:", AuthorsMemo);
    CopyrightCombo = boundText("COPYRIGHT");
    f->addRow("Copyright:", CopyrightCombo);
    return page;
}

// Adds the pages in the order of kPageNames: General, Description, Tags, HDD, CD, LAN, FTP, View
// Info, Movie and Archive. RefreshView and the page list depend on these indexes, above all 0, 7,
// 8 and 9.
void TfrmEditData::buildPages() {
    Pages->addWidget(generalPage());
    QFormLayout* f;

    QWidget* page = formPage("DescriptionPage", f);
    DescriptionMemo = boundMemo("DESCRIPTION");
    f->addRow("Description:", DescriptionMemo);
    NotesMemo = boundMemo("NOTES");
    f->addRow("Notes:", NotesMemo);
    KeywordsMemo = boundMemo("KEYWORDS");
    f->addRow("Key words:", KeywordsMemo);
    Pages->addWidget(page);

    page = formPage("TagsPage", f);
    TagsMemo = boundMemo("TAGS");
    f->addRow("Tags:", TagsMemo);
    Pages->addWidget(page);

    // Each location page gets a flag check box and a path edit. The checkBox and edit fields point
    // at the members that receive the created widgets.
    const struct {
        const char* page;
        const char* check;
        const char* flag;
        const char* label;
        const char* column;
        QCheckBox** checkBox;
        QLineEdit** edit;
    } locations[] = {{"HddPage", "Stored on HDD drive", "ISON_HDD",
                      "Full file name:", "HDD_FULLNAME", &HddCheck, &HddFullNameEdit},
                     {"CdPage", "Stored on CD disk", "ISON_CD",
                      "Relative file name on CD:", "CD_FILENAME", &CdCheck, &CdFileNameEdit},
                     {"LanPage", "Stored on local network", "ISON_LOCALNET",
                      "UNC formated Folder and file name:", "LOCALNET_URL", &LanCheck, &LanUrlEdit},
                     {"FtpPage", "Stored on FTP", "ISON_FTP", "FTP URL of file:", "FTP_URL",
                      &FtpCheck, &FtpUrlEdit}};
    for (const auto& l : locations) {
        page = formPage(l.page, f);
        *l.checkBox = boundCheck(l.check, l.flag);
        f->addRow(*l.checkBox);
        *l.edit = boundLine(l.column);
        f->addRow(l.label, *l.edit);
        // Only the CD page gets the disc-type lookup, which fillLookups fills.
        if (l.checkBox == &CdCheck) {
            CdTypeCombo = boundLookup("CD_TYPE");
            f->addRow("CD type:", CdTypeCombo);
        }
        Pages->addWidget(page);
    }

    page = formPage("InfoPage", f);
    // The grid is not bound. RefreshView refills it from the INFO column whenever page 7 is shown.
    InfoGrid = new QTableWidget(0, 2);
    InfoGrid->setObjectName("InfoGrid");
    InfoGrid->setHorizontalHeaderLabels({"Param", "Value"});
    InfoGrid->horizontalHeader()->setStretchLastSection(true);
    InfoGrid->verticalHeader()->hide();
    f->addRow("File Info (read-only):", InfoGrid);
    Pages->addWidget(page);

    Pages->addWidget(movieAndArchivePage(true));
    Pages->addWidget(movieAndArchivePage(false));
}

}  // namespace pellmora
