/*
 * Implements the item model of the folder-scan tree. Top-level nodes are owned by tops_ and
 * entries by their root's children. Files are plain TFoundFile values in their entry's files list
 * and have no node of their own. Each index's internal pointer is its parent node: null means a
 * top-level row, a Root pointer means an entry row, and an Entry pointer means a file row. This
 * lets index, parent, rowCount and data tell the three levels apart. Every change is wrapped in
 * the matching begin/end or dataChanged calls, so attached views stay in step.
 */
#include "ingest/ui/AliasTreeModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ingest/MediaLocations.h"

namespace pellmora {

namespace {

// Draws the current style's check box indicator into a transparent 16x16 pixmap, so a file row
// shows a ticked or unticked box as its icon.
QIcon checkIcon(bool checked) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton o;
    o.rect = QRect(0, 0, 16, 16);
    o.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
    return QIcon(pm);
}

}  // namespace

TAliasTreeModel::TAliasTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
TAliasTreeModel::~TAliasTreeModel() = default;

// The icons are built on first use, from the application style. The list has 16 slots indexed by
// the AliasIcon values; slots that get no icon here stay null icons.
QIcon TAliasTreeModel::icon(int number) const {
    if (icons_.isEmpty()) {
        QStyle* s = QApplication::style();
        icons_.resize(16);
        icons_[IconFixedDrive] = s->standardIcon(QStyle::SP_DriveHDIcon);
        icons_[IconFileNew] = checkIcon(true);
        icons_[IconFileKnown] = checkIcon(false);
        icons_[IconScanned] = s->standardIcon(QStyle::SP_DirOpenIcon);
        icons_[IconNotScanned] = s->standardIcon(QStyle::SP_DirIcon);
        icons_[IconImported] = s->standardIcon(QStyle::SP_DialogApplyButton);
        icons_[IconScanning] = s->standardIcon(QStyle::SP_BrowserReload);
        icons_[IconImporting] = s->standardIcon(QStyle::SP_ArrowDown);
        icons_[IconAliasesRoot] = s->standardIcon(QStyle::SP_DirLinkIcon);
        icons_[IconSystemRoot] = s->standardIcon(QStyle::SP_ComputerIcon);
    }
    // A number outside the list gives an empty icon instead of an out-of-range read.
    return number >= 0 && number < icons_.size() ? icons_[number] : QIcon();
}

void TAliasTreeModel::Clear() {
    beginResetModel();
    tops_.clear();
    endResetModel();
}

TAliasTreeModel::Node* TAliasTreeModel::AddTop(Node::Kind kind, const QString& text, int icon,
                                               const TAliasInfo& entry) {
    // The row is the node's position in tops_ at the time it is added. Nodes are only appended
    // here, and Clear empties the whole list at once, so stored rows stay correct.
    const int row = static_cast<int>(tops_.size());
    beginInsertRows({}, row, row);
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->text = text;
    n->icon = icon;
    n->row = row;
    n->entry = entry;
    tops_.push_back(std::move(n));
    endInsertRows();
    return tops_.back().get();
}

TAliasTreeModel::Node* TAliasTreeModel::AddEntry(Node* root, const TAliasInfo& entry, int icon) {
    const int row = static_cast<int>(root->children.size());
    // IndexOf(root) is the parent index that views see. The new node stores root as its parent, so
    // its own indexes point back to that root.
    beginInsertRows(IndexOf(root), row, row);
    auto n = std::make_unique<Node>();
    n->kind = Node::Entry;
    n->text = entry.name;
    n->icon = icon;
    n->parent = root;
    n->row = row;
    n->entry = entry;
    root->children.push_back(std::move(n));
    endInsertRows();
    return root->children.back().get();
}

// An index's internal pointer is its parent node (null for top-level rows).
TAliasTreeModel::Node* TAliasTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    auto* parent = static_cast<Node*>(index.internalPointer());
    // A null parent means a top-level row, which is looked up directly in tops_.
    if (!parent) return tops_[index.row()].get();
    if (parent->kind == Node::Root) return parent->children[index.row()].get();
    // A parent of kind Entry means a file row, which has no node of its own.
    return nullptr;
}

bool TAliasTreeModel::IsFile(const QModelIndex& index) const {
    return EntryOfFile(index) != nullptr;
}

TAliasTreeModel::Node* TAliasTreeModel::EntryOfFile(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    auto* parent = static_cast<Node*>(index.internalPointer());
    // A file row is the only kind whose internal pointer is an Entry node, so that node is the
    // file's entry.
    return parent && parent->kind == Node::Entry ? parent : nullptr;
}

QModelIndex TAliasTreeModel::IndexOf(const Node* node) const {
    // Rebuilds a node's index from its stored row and parent, the same index that index() creates
    // for it.
    return node ? createIndex(node->row, 0, node->parent) : QModelIndex();
}

QString TAliasTreeModel::FullPath(const QModelIndex& fileIndex) const {
    const Node* e = EntryOfFile(fileIndex);
    return e ? e->files[fileIndex.row()].path : QString();
}

void TAliasTreeModel::SetIcon(Node* node, int icon) {
    node->icon = icon;
    const QModelIndex i = IndexOf(node);
    Q_EMIT dataChanged(i, i, {Qt::DecorationRole, IconRole});
}

void TAliasTreeModel::SetFiles(Node* entry, const QList<TFoundFile>& files) {
    const QModelIndex parent = IndexOf(entry);
    // Removal and insertion are announced separately: views drop the old file rows before the new
    // rows appear. An empty result leaves the entry with no children.
    if (!entry->files.isEmpty()) {
        beginRemoveRows(parent, 0, static_cast<int>(entry->files.size()) - 1);
        entry->files.clear();
        endRemoveRows();
    }
    if (files.isEmpty()) return;
    beginInsertRows(parent, 0, static_cast<int>(files.size()) - 1);
    entry->files = files;
    endInsertRows();
}

void TAliasTreeModel::FilesChanged(Node* entry) {
    if (entry->files.isEmpty()) return;
    const QModelIndex parent = IndexOf(entry);
    // Only the icons change, so one dataChanged over the entry's whole file range repaints the
    // ticks. An empty list emits nothing, because the range would be invalid.
    Q_EMIT dataChanged(index(0, 0, parent),
                       index(static_cast<int>(entry->files.size()) - 1, 0, parent),
                       {Qt::DecorationRole, IconRole});
}

void TAliasTreeModel::ToggleFile(const QModelIndex& fileIndex) {
    Node* e = EntryOfFile(fileIndex);
    if (!e) return;
    TFoundFile& f = e->files[fileIndex.row()];
    f.ticked = !f.ticked;
    Q_EMIT dataChanged(fileIndex, fileIndex, {Qt::DecorationRole, IconRole});
}

void TAliasTreeModel::SetAllTicked(Node* node, bool ticked) {
    // On a root this recurses into each entry. On an entry, including the single top-level entry
    // of single-folder mode, every file is set and one dataChanged covers them all.
    if (node->kind == Node::Root) {
        for (auto& c : node->children) SetAllTicked(c.get(), ticked);
        return;
    }
    for (TFoundFile& f : node->files) f.ticked = ticked;
    FilesChanged(node);
}

QModelIndex TAliasTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists. A row outside the parent's range gives an invalid index.
    if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
    if (!parent.isValid()) return createIndex(row, 0, nullptr);
    // A child index carries its parent's node. For a file row that is the entry node, which NodeOf
    // finds from the entry's own index.
    return createIndex(row, 0, NodeOf(parent));
}

QModelIndex TAliasTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // The stored pointer is the parent node, and IndexOf turns it into that node's own index using
    // its recorded row and parent.
    return IndexOf(static_cast<Node*>(child.internalPointer()));
}

int TAliasTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(tops_.size());
    if (parent.column() != 0) return 0;
    // NodeOf gives null for a file row, so files report no children.
    const Node* n = NodeOf(parent);
    if (!n) return 0;
    return n->kind == Node::Root ? static_cast<int>(n->children.size())
                                 : static_cast<int>(n->files.size());
}

int TAliasTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TAliasTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (const Node* e = EntryOfFile(index)) {
        const TFoundFile& f = e->files[index.row()];
        // A ticked file shows IconFileNew and an unticked one IconFileKnown; both are check box
        // pictures.
        const int iconNumber = f.ticked ? IconFileNew : IconFileKnown;
        switch (role) {
            case Qt::DisplayRole:
                // With subfolders the full path shows where the file lies in the tree; without
                // them the file name is enough.
                return e->entry.subfolders ? f.path : FileNameOf(f.path);
            case Qt::DecorationRole:
                return icon(iconNumber);
            case IconRole:
                return iconNumber;
            case PathRole:
                return f.path;
            default:
                return {};
        }
    }
    // Past the file branch the index is a root or an entry row, so NodeOf finds a node here.
    const Node* n = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return n->text;
        case Qt::DecorationRole:
            return icon(n->icon);
        case IconRole:
            return n->icon;
        case PathRole:
            return n->entry.path;
        default:
            return {};
    }
}

}  // namespace pellmora
