/*
 * Lists the volumes stored in the catalogue, marking as connected those whose keys match a volume
 * TVolumes knows after Refresh, and lets the user rename or forget one. Each row keeps its
 * volume's key under kKeyRole in column 0, and RenameRow and ForgetRow act on that key, not on the
 * row's text. Every change ends in Reload, which rebuilds the whole list and puts the current item
 * back on the same volume by its key.
 */
#include "maintenance/ui/VolumesUnit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "catalogue/CatalogueVolumes.h"
#include "ingest/SizeText.h"

namespace pellmora {

namespace {

// Role under which column 0 holds the volume's key; the Size column keeps its byte count under
// Qt::UserRole.
constexpr int kKeyRole = Qt::UserRole + 1;

}  // namespace

TfrmVolumes::TfrmVolumes(TDbConnection& conn, const TVolumes& volumes, Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent), conn_(conn), volumes_(volumes), prompter_(prompter) {
    setObjectName("frmVolumes");
    setWindowTitle("Volumes");
    resize(1040, 360);
    List = new QTreeWidget(this);
    List->setObjectName("VolumesList");
    List->setRootIsDecorated(false);
    List->setAlternatingRowColors(true);
    List->setSortingEnabled(true);
    // Label and the other column names are used as column indices.
    List->sortByColumn(Label, Qt::AscendingOrder);
    List->setHeaderLabels(
        {"Label", "UUID", "Type", "Size", "Records", "Connected", "Last mount point", "Last seen"});
    RenameButton = new QPushButton("&Rename...", this);
    ForgetButton = new QPushButton("&Forget", this);
    StatusLabel = new QLabel(this);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both buttons act on the current row; with none, KeyOfRow gives an empty key and nothing
    // happens.
    connect(RenameButton, &QPushButton::clicked, this, [this] { RenameRow(currentRow()); });
    connect(ForgetButton, &QPushButton::clicked, this, [this] { ForgetRow(currentRow()); });
    connect(List, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { RenameRow(List->indexOfTopLevelItem(item)); });
    // Rename and Forget need a current item.
    connect(List, &QTreeWidget::currentItemChanged, this, [this] {
        RenameButton->setEnabled(currentRow() >= 0);
        ForgetButton->setEnabled(currentRow() >= 0);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RenameButton);
    buttons->addWidget(ForgetButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);
    Reload();
}

// Rereads both the mounted volumes and the catalogue, then rebuilds every row.
void TfrmVolumes::Reload() {
    volumes_.Refresh();
    QHash<QString, QString> mounted;
    // Key to current mount point, for the volumes mounted now.
    for (const VolumeIdentity& v : volumes_.KnownVolumes()) mounted.insert(v.Key(), v.mountPoint);
    // Taken before clear() so the same volume can be made current again below.
    const QString current = KeyOfRow(currentRow());
    // Sorting is off while rows are added, so items are not re-sorted one by one; turning it back
    // on below sorts once.
    List->setSortingEnabled(false);
    List->clear();
    const QList<cataloguevolumes::TStoredVolume> all = cataloguevolumes::Volumes(conn_);
    const QLocale locale;
    int connected = 0;
    for (const cataloguevolumes::TStoredVolume& v : all) {
        const bool on = mounted.contains(v.key);
        connected += on ? 1 : 0;
        auto* item = new QTreeWidgetItem(List);
        item->setData(0, kKeyRole, v.key);
        item->setText(Label, v.ShownLabel());
        // The tip shows the volume's own label when the catalogue's name differs from it.
        if (!v.ownLabel.isEmpty() && v.ownLabel != v.label)
            item->setToolTip(Label, "On the volume: " + v.label);
        item->setText(Uuid, v.uuid);
        item->setText(Type, v.fsType);
        // A negative size stays blank; the byte count is kept beside the text.
        item->setText(Size, v.size >= 0 ? FormatSizeReadable(v.size) : QString());
        item->setData(Size, Qt::UserRole, v.size);
        item->setText(Records, locale.toString(v.records));
        item->setText(Connected, on ? "Yes" : "No");
        // A connected volume shows where it is mounted now instead of the stored mount point.
        item->setText(LastMountPoint, on ? mounted.value(v.key) : v.lastMountPoint);
        item->setText(LastSeen,
                      on ? QString("now") : locale.toString(v.lastSeen, QLocale::ShortFormat));
        for (int c : {Size, Records}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Rows of disconnected volumes use the palette's disabled text colour.
        if (!on)
            for (int c = 0; c < Count; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        if (v.key == current) List->setCurrentItem(item);
    }
    List->setSortingEnabled(true);
    for (int c = 0; c < Count; ++c) List->resizeColumnToContents(c);
    StatusLabel->setText(all.isEmpty()
                             ? QString("The catalogue knows no volume yet.")
                             : QString("%1 volumes, %2 connected.").arg(all.size()).arg(connected));
    RenameButton->setEnabled(currentRow() >= 0);
    ForgetButton->setEnabled(currentRow() >= 0);
}

// Position of the current item as listed, -1 with none.
int TfrmVolumes::currentRow() const {
    QTreeWidgetItem* item = List->currentItem();
    return item ? List->indexOfTopLevelItem(item) : -1;
}

QString TfrmVolumes::KeyOfRow(int row) const {
    QTreeWidgetItem* item = row >= 0 ? List->topLevelItem(row) : nullptr;
    return item ? item->data(0, kKeyRole).toString() : QString();
}

// The dialog starts from the shown label; cancelling leaves the volume as it was. The list reloads
// even after a failed rename.
void TfrmVolumes::RenameRow(int row) {
    const QString key = KeyOfRow(row);
    if (key.isEmpty()) return;
    QString label = List->topLevelItem(row)->text(Label);
    if (!prompter_.inputQuery("Rename volume",
                              "The volume's name in this catalogue (empty: its own label):", label))
        return;
    if (!cataloguevolumes::Rename(conn_, key, label))
        prompter_.message("The volume could not be renamed.", "Volumes", MsgIcon::Error);
    Reload();
}

// Acts only after the user answers Yes; the list reloads even after a failure.
void TfrmVolumes::ForgetRow(int row) {
    const QString key = KeyOfRow(row);
    if (key.isEmpty()) return;
    const QString label = List->topLevelItem(row)->text(Label);
    if (prompter_.message(QString("Forget the volume \"%1\"? Its records stay in the catalogue, "
                                  "on no known volume.")
                              .arg(label),
                          "Volumes", MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return;
    if (!cataloguevolumes::Forget(conn_, key))
        prompter_.message("The volume could not be forgotten.", "Volumes", MsgIcon::Error);
    Reload();
}

}  // namespace pellmora
