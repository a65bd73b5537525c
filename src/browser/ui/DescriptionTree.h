#pragma once

#include <QTreeWidget>

namespace pellmora {

class TMainDataModule;
class TVolumes;

// The Description panel's tree: one node per line of a record's description,
// nested by the line's leading tabs.
class TDescriptionTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDescriptionTree(TMainDataModule& dm, QWidget* parent = nullptr);

    void ShowDescription(const QString& number);
    // Lines separated by CR; each leading tab is one level deeper.
    void ShowText(const QString& text);
    // The label shown for a record without a category.
    QString Uncategorised = QStringLiteral("<uncategorised>");
    // The machine's volumes: a file on one that is not plugged in is marked offline.
    const TVolumes* Volumes = nullptr;

Q_SIGNALS:
    // A record was shown; open info sheets follow it.
    void recordShown(const QString& number);

private:
    TMainDataModule& dm_;
};

}  // namespace pellmora
