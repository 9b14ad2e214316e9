/*
 * Declares the employee list and its add and edit dialogs, which the list creates by overriding
 * the two factory methods of its base.
 */
#pragma once
#include "masterdata/masterwindows.h"

// Employees.

class TFormygcx : public MasterListWindow {   // 员工查询
public:
    explicit TFormygcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
};

class TFormxzyg : public MasterForm {   // 新增员工
public:
    explicit TFormxzyg(QWidget* parent = nullptr);
};

class TFormxgyg : public MasterForm {   // 修改员工信息
public:
    explicit TFormxgyg(QWidget* parent = nullptr);
};
