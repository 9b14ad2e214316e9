#pragma once
#include "masterdata/masterwindows.h"

class PictureSection;

// The drivers.

// 驾驶员信息管理
class TFormjsycx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormjsycx(QWidget* parent = nullptr);
    void onPictures();   // 图片信息管理

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    bool deleteCurrent() override;
    void showEvent(QShowEvent* e) override;

private:
    bool m_fleetsAsked = false;   // the fleet box was filled (or fills itself at its next use)
};

// The new and edit driver forms: two pages, the driver's fields and his picture. A save
// writes the driver, his picture and his licence due row together.
class DriverForm : public MasterForm {
    Q_OBJECT
public:
    DriverForm(bool edit, QWidget* parent);
    PictureSection* pictures() const { return m_pictures; }

protected:
    Master::Texts collect() const override;
    void clearFields() override;
    void writeWith(const Master::Texts& texts, qint64 iid) override;
    PictureSection* m_pictures;
    QString m_loadedLicence;   // the number the row had when an edit was filled
};

// 驾驶员信息管理 (new driver)
class TFormxzjsy : public DriverForm {
    Q_OBJECT
public:
    explicit TFormxzjsy(QWidget* parent = nullptr);
};

// 修改驾驶员信息
class TFormjsyxg : public DriverForm {
    Q_OBJECT
public:
    explicit TFormjsyxg(QWidget* parent = nullptr);
    // Fills the form from the list's current row and shows the driver's first picture.
    void load(const Query& row);
};
