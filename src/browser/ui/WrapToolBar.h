#pragma once

#include <QList>
#include <QToolBar>

namespace pellmora {

// A toolbar for a panel: its buttons wrap into further rows when the panel is narrow,
// so that none hides behind an overflow button. Actions, widgets and separators are
// added as to any toolbar.
class TWrapToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TWrapToolBar(const QString& title, QWidget* parent = nullptr);

    // As wide as one row; as high as the rows it needs at its present width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The button or widget that shows an action; null for a separator or an unknown action.
    QWidget* ItemFor(QAction* action) const;

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QAction* action;
        QWidget* widget;
    };
    // Places the shown items in rows of the given width; the height they take.
    int arrange(int width, bool place) const;
    QList<const Item*> shown() const;
    int widthOf(const Item& item) const;

    QList<Item> items_;
};

}  // namespace pellmora
