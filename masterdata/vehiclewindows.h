#pragma once
#include "masterdata/masterwindows.h"

class PictureSection;

// The vehicle archive.

// 车辆档案信息管理
class TFormcldacx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormcldacx(QWidget* parent = nullptr);
    void onAdvanced();   // 高级查询
    void onPictures();   // 图片信息管理

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    void showEvent(QShowEvent* e) override;

private:
    bool m_fleetsAsked = false;   // the fleet box was filled (or fills itself at its next use)
};

// The new and edit vehicle forms: the fields, the fleet and the picture group.
class VehicleForm : public MasterForm {
    Q_OBJECT
public:
    VehicleForm(bool edit, QWidget* parent);
    PictureSection* pictures() const { return m_pictures; }

protected:
    Master::Texts collect() const override;
    void clearFields() override;
    PictureSection* m_pictures;
};

// 新增车辆信息: saves vehicles one after another; a chosen picture is stored with each.
class TFormxzcl : public VehicleForm {
    Q_OBJECT
public:
    explicit TFormxzcl(QWidget* parent = nullptr);

protected:
    void writeWith(const Master::Texts& texts, qint64 iid) override;
};

// 修改车辆: the plate stays; 保存图片 adds a picture at once.
class TFormxgcl : public VehicleForm {
    Q_OBJECT
public:
    explicit TFormxgcl(QWidget* parent = nullptr);
    // Fills the form from the list's current row and shows the vehicle's first picture.
    void load(const Query& row);
    void onSavePicture();
    void onOtherPictures();
};

// 高级查询条件
class TFormzhcxtj : public QDialog {
    Q_OBJECT
public:
    explicit TFormzhcxtj(QWidget* parent = nullptr);
    QString condition() const;
    QString content() const;

private:
    class QComboBox* m_condition;
    QLineEdit* m_content;
};
