#pragma once
#include "masterdata/masterwindows.h"

#include <functional>

// Fuel cards and their top-ups.

// 油卡信息管理
class TFormykxx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormykxx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    bool deleteCurrent() override;
};

// 新增油卡: the card and its opening row are saved together; the dialog stays open.
class TFormxzyk : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzyk(QWidget* parent = nullptr);

protected:
    Master::Texts collect() const override;
    void writeWith(const Master::Texts& texts, qint64 iid) override;
};

// 修改油卡信息: the balance is shown, never written.
class TFormxgykxx : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxgykxx(QWidget* parent = nullptr);
};

// 油卡充值查询
class TFormykczcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormykczcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    bool deleteCurrent() override;
};

// 油卡充值: finds the card from the first digits of its number, then tops it up.
class TFormykcz : public QDialog {
    Q_OBJECT
public:
    explicit TFormykcz(QWidget* parent = nullptr);
    void setAfterSave(std::function<void()> f) { m_afterSave = std::move(f); }
    void onLookup();   // Enter in 油卡编号 or its ">>>"
    bool onSave();     // 确定, or Enter in 备注

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearFields();
    QLineEdit* m_card;
    QLineEdit* m_unit;
    QLineEdit* m_before;
    QLineEdit* m_amount;
    QLineEdit* m_remark;
    std::function<void()> m_afterSave;
};
