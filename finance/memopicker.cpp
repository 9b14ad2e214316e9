/*
 * Fills a memo field from the stored texts, asking the user only when several match. LookUpMemo
 * owns the query and runs the first search; the dialog works on that same query by reference.
 * Searching, deleting or moving in the picker therefore changes what LookUpMemo reads once the
 * dialog is accepted. The grid is reloaded after each change to the query's rows.
 */
#include "finance/memopicker.h"
#include "core/ui/keyboard.h"

#include "core/ui/datagrid.h"
#include "core/ui/guard.h"
#include "core/ui/widgetkit.h"
#include "finance/memotexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Keeps a reference to qzy, which must outlive the dialog.
TFormdczyxx::TFormdczyxx(Query& qzy, QWidget* owner) : QDialog(owner), m_q(qzy) {
    setObjectName(QStringLiteral("TFormdczyxx"));
    LetEscClose(this);
    setWindowTitle(QStringLiteral("摘要信息查询"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(group);
    Edit1 = NamedEdit(group, QStringLiteral("Edit1"));
    BitBtn1 = NamedButton(group, QStringLiteral("BitBtn1"), QStringLiteral("查询"));
    BitBtn2 = NamedButton(group, QStringLiteral("BitBtn2"), QStringLiteral("选择"));
    BitBtn3 = NamedButton(group, QStringLiteral("BitBtn3"), QStringLiteral("返回"));
    BitBtn4 = NamedButton(group, QStringLiteral("BitBtn4"), QStringLiteral("删除"));
    row->addWidget(new QLabel(QStringLiteral("摘要名称"), group));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), group));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) row->addWidget(b);
    outer->addWidget(group);
    DBGrid1 = new DataGrid(this, QStringLiteral("DBGrid1"), {{QStringLiteral("zymc"), QStringLiteral("摘要名称"), 360}});
    DBGrid1->setQuery(&m_q);
    outer->addWidget(DBGrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { onSearch(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([&] { onDelete(); }); });
    connect(DBGrid1, &DataGrid::doubleClicked, this, &TFormdczyxx::pickIfAny);
    connect(DBGrid1, &DataGrid::enterPressed, this, &TFormdczyxx::pickIfAny);
    resize(560, 400);
}

// The caller ran its search before the dialog opened, so those rows are loaded here; with the
// focus on the grid, Enter picks a row at once.
void TFormdczyxx::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    DBGrid1->reload();
    DBGrid1->view()->setFocus();
}

void TFormdczyxx::pickIfAny() {
    if (m_q.isOpen() && !m_q.isEmpty()) accept();
}

void TFormdczyxx::onSearch() {
    // The hint says 模糊查询, yet the picker's own search matches the beginning of the text.
    try {
        MemoTexts::find(m_q, Edit1->text(), Master::Match::Prefix);
    } catch (...) {
        // Reloaded on failure too, so that the grid follows the query's state before the error
        // goes on to Guarded.
        DBGrid1->reload();
        throw;
    }
    DBGrid1->reload();
}

void TFormdczyxx::onDelete() {
    if (m_q.isOpen() && !m_q.eof()) MemoTexts::remove(m_q.integer(QStringLiteral("iid")));
    // The row was deleted through a separate query, so m_q has to run again to drop it.
    if (m_q.isOpen()) m_q.reopen();
    DBGrid1->reload();
}

void LookUpMemo(QLineEdit* field, Master::Match match, QWidget* owner) {
    Query qzy;
    MemoTexts::find(qzy, field->text(), match);
    if (qzy.isEmpty()) return;
    if (qzy.rowCount() == 1) {
        field->setText(qzy.str(QStringLiteral("zymc")));
        return;
    }
    TFormdczyxx picker(qzy, owner);
    if (picker.exec() != QDialog::Accepted) return;
    // 选择 accepts even when a search or deletion has left no rows; without a current row the field
    // is emptied.
    field->setText(qzy.eof() ? QString() : qzy.str(QStringLiteral("zymc")));
}
