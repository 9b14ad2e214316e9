#pragma once
#include "core/query.h"
#include "masterdata/masterrules.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPushButton;

// 摘要信息查询: the picker of the remembered memo texts over the caller's query qzy. The
// caller loads qzy, shows the picker modally and, on 选择 (Accepted), takes zymc of qzy's
// current row.
class TFormdczyxx : public QDialog {
    Q_OBJECT
public:
    TFormdczyxx(Query& qzy, QWidget* owner);

    DataGrid* grid() const { return DBGrid1; }

    void onSearch();
    void onDelete();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void pickIfAny();

    Query& m_q;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;   // 查询
    QPushButton* BitBtn2;   // 选择
    QPushButton* BitBtn3;   // 返回
    QPushButton* BitBtn4;   // 删除
    DataGrid* DBGrid1;
};

// The 选择 beside a memo field: looks the field's text up among the stored memo texts
// (Prefix in the debt and repayment dialogs, Contains in the receipt and payment dialogs).
// No match: nothing changes. One: the field takes it. Several: the picker decides.
void LookUpMemo(QLineEdit* field, Master::Match match, QWidget* owner);
