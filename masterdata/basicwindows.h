/*
 * Declares the list windows for three small master tables and the forms they open; the
 * constructors configure shared base classes, and the overrides supply the forms and the special
 * cases.
 */
#pragma once
#include "masterdata/masterwindows.h"

// Code names, departments and fleets.

class TFormbmmc : public MasterListWindow {   // 编码名称信息
public:
    explicit TFormbmmc(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    // False when the search found no rows, after the user was told.
    bool afterSearch() override;
};

class TFormxzbm : public MasterForm {   // 新增编码
public:
    explicit TFormxzbm(QWidget* parent = nullptr);
};

class TFormgsbmcx : public MasterListWindow {   // 部门信息管理
public:
    explicit TFormgsbmcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
};

class TFormxzgsbm : public MasterForm {   // 新增部门信息
public:
    explicit TFormxzgsbm(QWidget* parent = nullptr);
};

class TFormxggsbm : public MasterForm {   // 修改部门信息
public:
    explicit TFormxggsbm(QWidget* parent = nullptr);
};

class TFormsscdcx : public MasterListWindow {   // 所属车队信息管理
public:
    explicit TFormsscdcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    // True only if the fleet was deleted; false for the built-in entry or a declined question.
    bool deleteCurrent() override;
};

class TFormxzsscd : public MasterForm {   // 新增所属车队
public:
    explicit TFormxzsscd(QWidget* parent = nullptr);
};
