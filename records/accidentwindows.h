#pragma once
#include "masterdata/masterwindows.h"

class PictureSection;

// The accident dialogs: the record's fields and its one photo (照片位置 with its ">>>", the
// picture box with the menu 选择照片 / 删除照片).
class AccidentForm : public MasterForm {
    Q_OBJECT
public:
    AccidentForm(bool edit, QWidget* parent);

    PictureSection* photo() const { return m_photo; }
    void choosePhoto();   // 选择照片
    void deletePhoto();   // 删除照片: the save then removes the stored photo
    // The edit dialog: the stored photo written to dat/clsg.jpg and shown from there.
    void showStoredPhoto();

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void clearFields() override;

private:
    PictureSection* m_photo;
    bool m_photoDeleted = false;
};

class TFormxzsg : public AccidentForm {   // 新增事故
    Q_OBJECT
public:
    explicit TFormxzsg(QWidget* parent = nullptr);
};

class TFormxgsg : public AccidentForm {   // 修改事故
    Q_OBJECT
public:
    explicit TFormxgsg(QWidget* parent = nullptr);
};

class TFormsgcx : public MasterListWindow {   // 事故查询
    Q_OBJECT
public:
    explicit TFormsgcx(QWidget* parent = nullptr);

protected:
    QDialog* createEditForm() override;
};
