#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <memory>
#include <vector>

#include "ingest/FolderScan.h"

namespace pellmora {

// Picture numbers of the folder-scan tree.
enum AliasIcon {
    IconFixedDrive = 2,
    IconFileNew = 7,
    IconFileKnown = 8,
    IconScanned = 9,
    IconNotScanned = 10,
    IconImported = 11,
    IconScanning = 12,
    IconImporting = 13,
    IconAliasesRoot = 14,
    IconSystemRoot = 15,
};

// The folder-scan tree: roots, entries (one folder each) and the files found
// in them. Files are rows of their entry, not objects of their own, so a scan
// of many thousands of files stays light.
class TAliasTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int IconRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;

    struct Node {
        enum Kind { Root, Entry } kind = Entry;
        QString text;
        int icon = IconNotScanned;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;  // entries of a root
        TAliasInfo entry;
        QList<TFoundFile> files;
    };

    explicit TAliasTreeModel(QObject* parent = nullptr);
    ~TAliasTreeModel() override;

    void Clear();
    // A top-level node: a root of alias mode or the single entry.
    Node* AddTop(Node::Kind kind, const QString& text, int icon, const TAliasInfo& entry = {});
    Node* AddEntry(Node* root, const TAliasInfo& entry, int icon);
    const std::vector<std::unique_ptr<Node>>& Tops() const { return tops_; }

    Node* NodeOf(const QModelIndex& index) const;  // null for a file row
    bool IsFile(const QModelIndex& index) const;
    Node* EntryOfFile(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    QString FullPath(const QModelIndex& fileIndex) const;

    void SetIcon(Node* node, int icon);
    // The entry's files are replaced by a scan's results.
    void SetFiles(Node* entry, const QList<TFoundFile>& files);
    // The entry's files changed in place (an import).
    void FilesChanged(Node* entry);
    // Swaps a file between ticked and unticked.
    void ToggleFile(const QModelIndex& fileIndex);
    // Ticks or unticks every file under node.
    void SetAllTicked(Node* node, bool ticked);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QIcon icon(int number) const;
    std::vector<std::unique_ptr<Node>> tops_;
    mutable QList<QIcon> icons_;
};

}  // namespace pellmora
