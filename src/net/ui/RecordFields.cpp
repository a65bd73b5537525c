// The record window's "Edit" and "Storage" tabs: the fields of the bound record.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "browser/TagStore.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/TagPictures.h"
#include "catalogue/DataUnit.h"
#include "net/InfGather.h"
#include "net/ui/RecordPanels.h"
#include "net/ui/RecordUnit.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The object name is the column name, so each field widget can be found by the column it edits.
QLineEdit* lineEdit(const QString& column) {
    auto* e = new QLineEdit;
    e->setObjectName(column);
    return e;
}

// Tab moves the focus to the next field instead of typing a tab character into the text.
QPlainTextEdit* memo(const QString& column) {
    auto* m = new QPlainTextEdit;
    m->setObjectName(column);
    m->setTabChangesFocus(true);
    return m;
}

// A label above a memo, filling a column.
QWidget* labelled(const QString& caption, QWidget* field) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    l->addWidget(label);
    l->addWidget(field, 1);
    return w;
}

}  // namespace

// Registers a column's getter and setter. LoadRecord, FieldsChanged, ApplyBtnClick and
// ApplyToRecordClick work only through these, so a widget that is never bound is neither loaded
// nor stored.
void TfrmRecord::bind(const QString& column, QWidget* widget, std::function<QVariant()> get,
                      std::function<void(const QVariant&)> set) {
    fields_.insert(column, {std::move(get), std::move(set)});
    fieldWidgets_.insert(column, widget);
}

// An unbound column reads as a null QVariant rather than failing.
QVariant TfrmRecord::fieldValue(const QString& column) const {
    const auto it = fields_.find(column);
    return it == fields_.end() ? QVariant() : it->get();
}

QLineEdit* TfrmRecord::boundLine(const QString& column) {
    QLineEdit* e = lineEdit(column);
    bind(
        column, e, [e] { return QVariant(e->text()); },
        [e](const QVariant& v) { e->setText(v.toString()); });
    return e;
}

// Every field is registered through bind as it is created, so building this tab also defines which
// columns the record window loads and compares.
QWidget* TfrmRecord::buildEditTab() {
    const auto line = [this](const QString& column) { return boundLine(column); };
    const auto text = [this](const QString& column) {
        QPlainTextEdit* m = memo(column);
        bind(
            column, m, [m] { return QVariant(m->toPlainText()); },
            [m](const QVariant& v) { m->setPlainText(v.toString()); });
        return m;
    };

    // General: titles, category, rating and the phantom mark.
    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    form->addRow("Title:", line("NAME"));
    form->addRow("Original title:", line("ORIGINAL_NAME"));
    form->addRow("Category:", line("CATEGORY"));
    auto* ratingBar = new QWidget;
    auto* ratingLayout = new QHBoxLayout(ratingBar);
    ratingLayout->setContentsMargins(0, 0, 0, 0);
    ratingLayout->setSpacing(1);
    auto* rating = new QButtonGroup(ratingBar);
    rating->setExclusive(true);
    // Each button's id is the rating it stands for, so checkedId reads directly as the rating.
    for (int i = 0; i <= 5; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString("RatingBtn%1").arg(i));
        b->setText(QString::number(i));
        b->setCheckable(true);
        rating->addButton(b, i);
        ratingLayout->addWidget(b);
    }
    auto* phantom = new QCheckBox("PHANTOM");
    phantom->setObjectName("PHANTOM");
    ratingLayout->addSpacing(12);
    ratingLayout->addWidget(phantom);
    ratingLayout->addStretch(1);
    form->addRow(QString(), ratingBar);
    // With no button checked, checkedId is -1, which reads as 0. On the way in, values are
    // clamped, so 7 checks button 5 and -2 checks button 0.
    bind(
        "RATING", ratingBar, [rating] { return QVariant(std::max(0, rating->checkedId())); },
        [rating](const QVariant& v) {
            if (QAbstractButton* b = rating->button(std::clamp(v.toInt(), 0, 5)))
                b->setChecked(true);
        });
    bind(
        "PHANTOM", phantom, [phantom] { return QVariant(phantom->isChecked()); },
        [phantom](const QVariant& v) { phantom->setChecked(v.toBool()); });

    // Movie: the people and facts on the left, the actors on the right.
    movieClient_ = new QWidget;
    auto* people = new QWidget(movieClient_);
    auto* peopleForm = new QFormLayout(people);
    peopleForm->setContentsMargins(6, 4, 0, 4);
    peopleForm->addRow("Director:", line("DIRECTOR"));
    peopleForm->addRow("Producer:", line("PRODUCER"));
    peopleForm->addRow("Cameraman:", line("CAMERAMAN"));
    peopleForm->addRow("Country:", line("COUNTRY"));
    QLineEdit* year = lineEdit("YEAR");
    year->setValidator(new QIntValidator(0, 9999, year));
    // The year reads as an integer, and an empty or blank box reads as 0. A stored 0 shows as an
    // empty box, so "1999 " reads 1999 and 0 shows "".
    bind(
        "YEAR", year, [year] { return QVariant(year->text().trimmed().toInt()); },
        [year](const QVariant& v) { year->setText(v.toInt() ? v.toString() : QString()); });
    peopleForm->addRow("Year:", year);
    auto* actors = labelled("Actors:", text("ACTORS"));
    actors->setParent(movieClient_);
    // columns_ pairs the two parts that layOutColumns places side by side within the client's
    // width.
    columns_.insert(movieClient_, {people, actors});
    // The client is at least as tall as the people form wants, so its rows are not cut off.
    movieClient_->setMinimumHeight(people->sizeHint().height());
    movieClient_->installEventFilter(this);

    QWidget* description = text("DESCRIPTION");
    description->setMinimumHeight(120);

    notesClient_ = new QWidget;
    auto* notes = labelled("Notes:", text("NOTES"));
    auto* keywords = labelled("Keywords:", text("KEYWORDS"));
    notes->setParent(notesClient_);
    keywords->setParent(notesClient_);
    columns_.insert(notesClient_, {notes, keywords});
    notesClient_->setMinimumHeight(110);
    notesClient_->installEventFilter(this);

    tagList_ = new QListWidget;
    tagList_->setObjectName("TagList");
    tagList_->setViewMode(QListView::IconMode);
    tagList_->setFlow(QListView::LeftToRight);
    tagList_->setSelectionMode(QAbstractItemView::NoSelection);
    tagList_->setMinimumHeight(60);
    tagList_->setMaximumHeight(90);
    // The getter returns the loaded value, so the tag list never counts as changed. The setter
    // rebuilds the icons, matching tag names without regard to case; a name not in the tag store
    // gets the picture for index 0.
    bind(
        "TAGS", tagList_, [this] { return loaded_.value("TAGS"); },
        [this](const QVariant& v) {
            tagList_->clear();
            QHash<QString, int> images;
            for (const TTagItem& t : LoadTagList(dm_))
                images.insert(t.Name.toLower(), t.ImageIndex);
            for (const QString& name : TagLinesOf(v.toString()))
                new QListWidgetItem(TagPicture(images.value(name.toLower())), name, tagList_);
        });

    // This order is the top-to-bottom order of the collapsible panels in the scroll area.
    EditPanels = {new TCollapsePanel("General", general), new TCollapsePanel("Movie", movieClient_),
                  new TCollapsePanel("Description", description),
                  new TCollapsePanel("Notes and keywords", notesClient_),
                  new TCollapsePanel("Tags", tagList_)};
    editArea_ = panelArea(EditPanels);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editArea_, 1);
    layout->addWidget(buttonBar(QString()));
    return page;
}

QWidget* TfrmRecord::buildStorageTab() {
    const auto line = [this](const QString& column) { return boundLine(column); };
    // The dates are shown; they are set in the data editor.
    const auto date = [this](const QString& column) {
        auto* box = new QWidget;
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        QLineEdit* e = lineEdit(column);
        e->setReadOnly(true);
        auto* dots = new QToolButton;
        dots->setText("...");
        dots->setEnabled(false);
        l->addWidget(e, 1);
        l->addWidget(dots);
        bind(
            column, box, [this, column] { return loaded_.value(column); },
            [e](const QVariant& v) {
                const QDateTime d = v.toDateTime();
                e->setText(d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString());
            });
        return box;
    };

    auto* mediaClient = new QWidget;
    auto* facts = new QWidget(mediaClient);
    auto* form = new QFormLayout(facts);
    form->setContentsMargins(6, 4, 0, 4);
    form->addRow("Movie create:", date("MOVIE_CREATE_DATE"));
    form->addRow("Movie cast:", date("MOVIE_CAST_DATE"));
    form->addRow("Media ID:", line("MEDIA_ID"));
    form->addRow("Creator:", line("CREATOR"));
    form->addRow("Copyright:", line("COPYRIGHT"));
    QPlainTextEdit* authorsMemo = memo("AUTHORS");
    bind(
        "AUTHORS", authorsMemo, [authorsMemo] { return QVariant(authorsMemo->toPlainText()); },
        [authorsMemo](const QVariant& v) { authorsMemo->setPlainText(v.toString()); });
    auto* authors = labelled("Authors:", authorsMemo);
    authors->setParent(mediaClient);
    columns_.insert(mediaClient, {facts, authors});
    mediaClient->setMinimumHeight(facts->sizeHint().height());
    mediaClient->installEventFilter(this);

    // One location kind: its check box, its path and, for some, one more choice.
    const auto location = [this, &line](const QString& onColumn, const QString& caption,
                                        const QString& pathColumn, const QString& extra) {
        auto* client = new QWidget;
        auto* grid = new QGridLayout(client);
        auto* on = new QCheckBox(caption);
        on->setObjectName(onColumn);
        bind(
            onColumn, on, [on] { return QVariant(on->isChecked()); },
            [on](const QVariant& v) { on->setChecked(v.toBool()); });
        auto* browse = new QPushButton("Browse");
        browse->setEnabled(false);
        grid->addWidget(on, 0, 0);
        grid->addWidget(line(pathColumn), 0, 1);
        grid->addWidget(browse, 0, 2);
        if (!extra.isEmpty()) {
            auto* choice = new QComboBox;
            choice->setEnabled(false);
            grid->addWidget(new QLabel(extra), 1, 0);
            grid->addWidget(choice, 1, 1);
        }
        return client;
    };
    StoragePanels = {
        new TCollapsePanel("Media", mediaClient),
        new TCollapsePanel("Hard disk drive", location("ISON_HDD", "HDD:", "HDD_FULLNAME", "")),
        new TCollapsePanel("CD or DVD disk",
                           location("ISON_CD", "CD/DVD:", "CD_FILENAME", "Media type:")),
        new TCollapsePanel("Local Area Network",
                           location("ISON_LOCALNET", "LAN:", "LOCALNET_URL", "Connection:")),
        new TCollapsePanel("FTP server", location("ISON_FTP", "FTP:", "FTP_URL", "Connection:"))};
    storageArea_ = panelArea(StoragePanels);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(storageArea_, 1);
    layout->addWidget(buttonBar("Storage"));
    return page;
}

// The stack is not resized by the scroll area. layOut gives it its width and height, and it is
// called again whenever a panel is expanded or collapsed.
QScrollArea* TfrmRecord::panelArea(const QList<TCollapsePanel*>& panels) {
    auto* area = new QScrollArea;
    auto* stack = new QWidget;
    for (TCollapsePanel* p : panels) {
        p->setParent(stack);
        connect(p, &TCollapsePanel::toggled, this, [this, area, panels] { layOut(area, panels); });
    }
    area->setWidget(stack);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->installEventFilter(this);
    return area;
}

// The stack takes the viewport's width, and LayOutPanelStack returns the height that the panels
// need at that width.
void TfrmRecord::layOut(QScrollArea* area, const QList<TCollapsePanel*>& panels) {
    const int width = area->viewport()->width();
    const int height = LayOutPanelStack(panels, width);
    area->widget()->resize(width, height);
}

// Clients that were not registered with exactly two parts are left alone. Notes start 6 pixels in,
// and keywords start half the movie panel's width plus 6. With a movie panel 400 wide, keywords
// start at 206 and notes are 194 wide. Other clients split by PanelColumns.
void TfrmRecord::layOutColumns(QWidget* client) {
    const QList<QWidget*> parts = columns_.value(client);
    if (parts.size() != 2) return;
    const int h = client->height();
    if (client == notesClient_) {
        // The keywords line up with the middle of the movie panel.
        const int start = movieClient_->width() / 2 + 6;
        parts[0]->setGeometry(6, 0, std::max(0, start - 12), h);
        parts[1]->setGeometry(start, 0, std::max(0, client->width() - 6 - start), h);
        return;
    }
    const TColumns c = PanelColumns(client->width());
    parts[0]->setGeometry(0, 0, std::max(0, c.leftEnd), h);
    parts[1]->setGeometry(c.rightStart, 0, std::max(0, c.rightEnd - c.rightStart), h);
}

// The prefix keeps the object names of the two tabs' bars apart: "ApplyBtn" on the edit tab and
// "StorageApplyBtn" on the storage tab. Registering the bar in columns_ lets layOutColumns place
// its two buttons.
QWidget* TfrmRecord::buttonBar(const QString& prefix) {
    auto* bar = new QWidget;
    bar->setObjectName(prefix + "ButtonBar");
    bar->setFixedHeight(36);
    auto* apply = new QPushButton("Apply", bar);
    apply->setObjectName(prefix + "ApplyBtn");
    auto* restore = new QPushButton("Restore", bar);
    restore->setObjectName(prefix + "RestoreBtn");
    connect(apply, &QPushButton::clicked, this, &TfrmRecord::ApplyBtnClick);
    connect(restore, &QPushButton::clicked, this, &TfrmRecord::RestoreBtnClick);
    columns_.insert(bar, {apply, restore});
    bar->installEventFilter(this);
    return bar;
}

// A field has changed when its widget no longer reads what LoadRecord recorded. With no bound
// record, nothing counts as changed.
bool TfrmRecord::FieldsChanged() const {
    if (bound_.isEmpty()) return false;
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (it->get() != loaded_.value(it.key())) return true;
    return false;
}

// The window stays on its record while edits are pending, so moving the list selection never
// throws away typed changes.
void TfrmRecord::FollowSelection() {
    const QString number = SelectedRecord ? SelectedRecord() : QString();
    if (number == bound_ || FieldsChanged()) return;
    LoadRecord(number);
}

// Clearing bound_ first makes LoadRecord run even when the selected number equals the old one.
void TfrmRecord::CatalogueOpened() {
    // Its number may name another film in this catalogue: never store over it.
    bound_.clear();
    loaded_.clear();
    LoadRecord(SelectedRecord ? SelectedRecord() : QString());
}

void TfrmRecord::LoadRecord(const QString& wanted) {
    // The copy is needed because the caller may pass bound_ itself, which is cleared on the next
    // line, as RestoreBtnClick does.
    const QString number = wanted;  // may be bound_ itself
    bound_.clear();
    loaded_.clear();
    // If the number is empty or cannot be located, every field is set from a null QVariant and
    // bound_ stays empty.
    const bool found = !number.isEmpty() && session_.Locate(number);
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        const QString& column = it.key();
        QVariant v;
        if (found)
            v = column.endsWith("_DATE") ? QVariant(session_.DateValue(column))
                                         : session_.Value(column);
        loaded_.insert(column, v);
        it->set(v);
    }
    // What the widgets show is what an unchanged field reads as.
    for (auto it = fields_.begin(); it != fields_.end(); ++it) loaded_.insert(it.key(), it->get());
    if (!found) {
        DisplayTree->clear();
        return;
    }
    bound_ = number;
    DisplayTree->ShowDescription(number);
    TitleBox->setEditText(fieldValue("NAME").toString());
}

void TfrmRecord::RestoreBtnClick() { LoadRecord(bound_); }

void TfrmRecord::ApplyBtnClick() {
    if (bound_.isEmpty()) {
        prompter_.message("No record to apply to: select one in the list.", QString(),
                          MsgIcon::Information);
        return;
    }
    if (!FieldsChanged()) {
        prompter_.message("Nothing to apply: no field was changed.", QString(),
                          MsgIcon::Information);
        return;
    }
    using Conflict = TRecordEditSession::Conflict;
    // Stored over the record as it was shown, not as it is now.
    bool ok = session_.Resume(bound_);
    for (auto it = fields_.begin(); ok && it != fields_.end(); ++it) {
        const QVariant v = it->get();
        if (v != loaded_.value(it.key())) ok = session_.SetValue(it.key(), v);
    }
    if (ok) ok = session_.Store();
    // Reload drops the edit and shows the stored record. Overwrite retries and loops again if the
    // record has changed once more. Any other answer leaves the loop with ok false.
    while (!ok && session_.LastConflict() == Conflict::Changed) {
        const int answer = prompter_.choose(session_.ConflictText(), "Record changed",
                                            MsgIcon::Warning, {"Reload", "Overwrite", "Cancel"});
        if (answer == 0) {
            session_.Drop();
            LoadRecord(bound_);
            return;
        }
        if (answer != 1) break;  // the fields keep what was typed
        ok = session_.Overwrite();
    }
    // On any failure, the pending changes to the main table are cancelled. An error from that
    // cancel is only logged, so the message below is still shown.
    if (!ok) {
        const Conflict conflict = session_.LastConflict();
        const QString text = conflict == Conflict::None
                                 ? "The record cannot be stored: " + session_.Error()
                                 : session_.ConflictText();
        try {
            dm_.MainTable.Cancel();
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "dropping the record's changes failed:" << e.text();
        }
        if (conflict == Conflict::Changed) return;  // the user chose to go back to the fields
        prompter_.message(text, QString(),
                          conflict == Conflict::None ? MsgIcon::Error : MsgIcon::Warning);
        // When the record is reported deleted, the bound number is loaded again so the fields show
        // what the catalogue now holds.
        if (conflict == Conflict::Deleted) LoadRecord(bound_);
        return;
    }
    // The number is kept before RefreshList runs, and the reload makes loaded_ match what was just
    // stored.
    const QString number = bound_;
    if (RefreshList) RefreshList();
    LoadRecord(number);
}

void TfrmRecord::ApplyToRecordClick() {
    QTreeWidgetItem* node = InfTreeView->currentItem();
    // Only child nodes carry a result; top-level nodes are skipped. The node's user data is the
    // index of a result in Gather(), and an index that is out of range or a result without details
    // does nothing.
    if (!node || !node->parent()) return;
    const int i = node->data(0, Qt::UserRole).toInt();
    if (i < 0 || i >= Gather().ResultCount() || Gather().Result(i).Details.isEmpty()) return;
    if (bound_.isEmpty()) {
        prompter_.message("Select a record in the list first.", QString(), MsgIcon::Information);
        return;
    }
    static const QList<QPair<QString, QString>> columns = {
        {"title", "NAME"},        {"original_title", "ORIGINAL_NAME"},
        {"year", "YEAR"},         {"country", "COUNTRY"},
        {"director", "DIRECTOR"}, {"description", "DESCRIPTION"}};
    // Only details whose names appear in the table are copied, trimmed, into the widgets. loaded_
    // is left as it was, so they show as changes until Apply stores them or Restore drops them.
    for (const auto& [name, value] : Gather().Result(i).Details)
        for (const auto& [detail, column] : columns)
            if (detail == name) fields_[column].set(value.trimmed());
    RecordPages->setCurrentIndex(1);
}

}  // namespace pellmora
