#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace pellmora {

// "Select categories...": the categories whose records the list shows.
class TfrmSelCategories : public QDialog {
    Q_OBJECT
public:
    TfrmSelCategories(const QStringList& allCategories, const QStringList& selected,
                      QWidget* parent = nullptr);

    QListWidget* CategoryList = nullptr;
    QStringList Selected() const;

private:
    void ItemChanged(QListWidgetItem* item);
    QStringList all_;
};

// On "&OK" selected is replaced by the ticked entries ("" for "<uncategorised>").
bool SelectCategories(const QStringList& allCategories, QStringList& selected,
                      QWidget* parent = nullptr);

}  // namespace pellmora
