#pragma once
#include "masterdata/masterwindows.h"

#include <QWidget>

class QTabWidget;

// Vehicle affiliation fees and their project names.

// 编辑挂靠管理: a new fee (stays open for the next) or the edit of one. 办理日期 proposes
// 下次到期日期 whenever it holds a date; a typed text that is no date is named when the
// field is left.
class TFormxzgk : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzgk(QWidget* owner);
    // The project names again from cl_gkxmmcb; the field's text empty.
    void clearFields() override;

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// 新增挂靠项目: one project name per save; the dialog stays open.
class TFormxzgkxm : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzgkxm(QWidget* owner);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
};

// 车辆挂靠管理: the tab of fees and the tab of project names.
class TFormclgk : public QWidget {
    Q_OBJECT
public:
    explicit TFormclgk(QWidget* parent = nullptr);
    MasterListWindow* fees() const { return m_fees; }
    MasterListWindow* projects() const { return m_projects; }
    QTabWidget* PageControl1 = nullptr;

private:
    MasterListWindow* m_fees = nullptr;
    MasterListWindow* m_projects = nullptr;
};
