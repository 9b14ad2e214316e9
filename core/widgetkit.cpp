/*
 * Creates buttons, edits and the count bar under the parent given, which then owns and deletes
 * them; with a null parent that falls to the caller.
 */
#include "core/widgetkit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* NamedEdit(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

void SetUpPickerButton(QPushButton* button) {
    button->setAutoDefault(false);
    // A button already made default stays so when autoDefault goes off, so both are cleared.
    button->setDefault(false);
    QSizePolicy sp(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sp.setRetainSizeWhenHidden(true);
    button->setSizePolicy(sp);
}

CountBar MakeCountBar(QWidget* parent, const QString& caption, const QString& barName, const QString& countName) {
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(barName);
    bar->setSizeGripEnabled(false);
    bar->addWidget(new QLabel(caption, bar));
    auto* count = new QLabel(bar);
    count->setObjectName(countName);
    // Stretch 1 gives the count all the width the caption leaves.
    bar->addWidget(count, 1);
    return {bar, count};
}
