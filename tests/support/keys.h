#pragma once
// Drives a window from the keyboard, by control name.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace drive {

// Gives the focus to the control with that object name inside w, presses Enter there and
// returns the object name of the control that has the focus then.
inline QString enterFrom(QWidget* w, const char* name) {
    auto* field = w->findChild<QWidget*>(QString::fromLatin1(name));
    if (!field) return QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

}  // namespace drive
