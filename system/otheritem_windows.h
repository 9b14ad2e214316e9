#pragma once
#include "masterdata/masterwindows.h"

// "编辑其它项目提醒": adds or edits one other reminder item (the record kit's form; its
// controls carry the names the form's desc gives them).
class TFormxzqt : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzqt(QWidget* owner = nullptr);

private:
    void proposeDueDate();
};

// "其它项目提醒管理": the list of other reminder items (the record kit's list).
class TFormqtgl : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormqtgl(QWidget* parent = nullptr);
};
