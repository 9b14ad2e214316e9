/*
 * Regroups a list window that is already built by moving its layout items, so the widgets and
 * their connections stay as they were. The window needs a box layout that holds the grids
 * directly.
 */
#include "core/ui/listgroups.h"

#include "core/ui/listwindows.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>

QGroupBox* GroupFilters(MasterListWindow* window, const QString& caption) {
    auto* outer = qobject_cast<QBoxLayout*>(window->layout());
    auto* box = new QGroupBox(caption, window);
    auto* inner = new QVBoxLayout(box);
    const int gridAt = outer->indexOf(window->grid());
    for (int i = 0; i < gridAt; ++i) {
        // Taking an item shifts the rest down, so index 0 is taken each time until the grid comes
        // first.
        QLayoutItem* item = outer->takeAt(0);
        if (QLayout* l = item->layout()) {
            inner->addLayout(l);
        } else if (QWidget* w = item->widget()) {
            // The widget gets a new item in the inner layout; the one from takeAt is ours to
            // delete. A nested layout is its own item and moves whole.
            inner->addWidget(w);
            delete item;
        } else {
            delete item;
        }
    }
    outer->insertWidget(0, box);
    return box;
}

QGroupBox* GroupDetail(MasterListWindow* window, const QString& caption) {
    auto* outer = qobject_cast<QBoxLayout*>(window->layout());
    QWidget* grid = window->detailGrid();
    const int at = outer->indexOf(grid);
    outer->removeWidget(grid);
    auto* box = new QGroupBox(caption, window);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(grid, 1);
    // The box takes over the grid's place and its stretch of 1.
    outer->insertWidget(at, box, 1);
    return box;
}

void MoveButtonToEnd(QPushButton* button) {
    QWidget* parent = button->parentWidget();
    for (QLayout* l : parent->findChildren<QLayout*>()) {
        if (l->indexOf(button) < 0) continue;
        l->removeWidget(button);
        l->addWidget(button);
        return;
    }
}
