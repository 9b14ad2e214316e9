#pragma once
#include "masterdata/masterwindows.h"

// Tyre changes and second-level maintenance: a list window each, with one dialog for new
// and stored records alike (a dialog filled from the list's row edits that record).

class TFormxzlt : public MasterForm {   // 编辑轮胎
    Q_OBJECT
public:
    explicit TFormxzlt(QWidget* parent = nullptr);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
};

class TFormltgl : public MasterListWindow {   // 换轮胎管理
    Q_OBJECT
public:
    explicit TFormltgl(QWidget* parent = nullptr);
};

class TFormxzeb : public MasterForm {   // 编辑二保
    Q_OBJECT
public:
    explicit TFormxzeb(QWidget* parent = nullptr);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
};

class TFormebcx : public MasterListWindow {   // 二保管理
    Q_OBJECT
public:
    explicit TFormebcx(QWidget* parent = nullptr);
};
