#pragma once
// Small helpers with which tests fill tables and drive windows by control name.
#include "core/query.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace drive {

// Runs one statement on the main database (fixture rows).
inline void exec(const char* sql) { Query().sql(QString::fromUtf8(sql)).exec(); }

// The number of rows of a table.
inline int rowCount(const char* table) {
    return int(Query().sql(QStringLiteral("select count(*) as expr1000 from %1").arg(QString::fromLatin1(table)))
                   .open()
                   .integer("expr1000"));
}

// Clicks the button with that object name inside w.
inline void click(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    b->click();
}

// Puts text into the line edit with that object name inside w.
inline void type(QWidget* w, const char* name, const QString& text) {
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_TRUE(e) << name;
    e->setText(text);
}

// The texts of one field over every row of q (q is left after its last row).
inline QStringList column(Query& q, const char* field) {
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(QString::fromUtf8(field));
    return out;
}

}  // namespace drive
