#pragma once
#include "masterdata/masterwindows.h"

// 费用汇总查询: the ledger's expense rows summed per plate and category (grouped in SQL), the
// grand total, the fixed form 费用分类汇总表.
class TFormfyhzcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormfyhzcx(QWidget* parent = nullptr);
    void onPreview();   // 打印预览

protected:
    bool afterSearch() override;
};

// 费用明细查询: the single expense rows with their total; the expense detail of the current
// row's vehicle printed through the template 105.
class TFormclfymx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormclfymx(QWidget* parent = nullptr);

    void loadAll() override;   // nothing until 查询
    void onPrintVehicle();     // 打印单个车牌号支出明细
    void onDesign();           // 报表设计

protected:
    bool afterSearch() override;
};
