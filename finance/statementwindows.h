#pragma once
#include "core/query.h"
#include "core/ui/readstatus.h"

#include <QDialog>
#include <QWidget>

class DataGrid;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

// 修改记录: one saved statement line's amounts and remark; the caller fills and reads it.
class TFormxgcwdz : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgcwdz(QWidget* owner = nullptr);

    QLineEdit* Edit1;   // 销售金额
    QLineEdit* Edit2;   // 已收款金额
    QLineEdit* Edit3;   // 余额（欠款）
    QLineEdit* Edit4;   // 备注说明
};

// 财务应收账期对账管理: the statement of one customer (first tab), of every customer (third
// tab) and the saved statements (a tab the window keeps hidden), with their prints.
class TFormcwskgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormcwskgl(QWidget* parent = nullptr);
    ~TFormcwskgl() override;

    QTabWidget* PageControl1;
    // one customer
    QLineEdit* Edit1;          // 客户名称
    QLineEdit* Edit2;          // 账期开始日期
    QLineEdit* Edit3;          // 截止日期
    QProgressBar* pgg1;
    DataGrid* DBGridEh2;
    Query qcwhzbd;
    // all customers
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QRadioButton* rbb1;        // 所有
    QRadioButton* rbb2;        // 欠款记录
    QRadioButton* rbb3;        // 结清款记录
    QProgressBar* pgg2;
    DataGrid* DBGridEh4;       // summaries
    DataGrid* DBGridEh5;       // lines of the current summary
    Query qplhz;
    Query qplmx;
    // saved statements
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    DataGrid* DBGridEh1;       // saved summaries
    DataGrid* DBGridEh3;       // their lines
    Query qckhzcx;
    Query qckmxcx;

    void onBuild();            // 查询统计 (first tab)
    void onClear();            // 删除当前对账数据 (either tab)
    void onPrint();            // 打印 (first tab)
    void onSave();             // 保存对账数据 (hidden)
    void onBuildAll();         // 查询统计 (all customers)
    void listSummaries();      // the summaries by the checked filter, the first one's lines
    void showSummaryLines();   // the lines of the current summary
    void onPrintAll();         // 打印 (all customers)
    void onHistory();          // 查询历史记录
    void showSavedLines();
    void onDeleteSaved();      // 删除对账数据
    void onCorrectLine();      // 修改一行记录
    void onPrintSaved();       // 打印 (history)
    void onDesign();           // 报表设计

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildOneTab();
    QWidget* buildAllTab();
    QWidget* buildHistoryTab();
    void showStatement();
    bool m_shown = false;
    // The reads of a customer's statement, of all customers' and of the saved ones.
    ReadStatus m_oneRead;
    ReadStatus m_allRead;
    ReadStatus m_historyRead;
};
