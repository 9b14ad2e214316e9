#pragma once
#include "core/ui/datagrid.h"
#include "core/pictures.h"
#include "core/query.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <optional>

class PictureBox;
class PictureChooser;
class QLineEdit;
class QPushButton;

// The picture part of a record form: the path with its ">>>", optionally a name, the box,
// and the buttons the form adds.
class PictureSection : public QGroupBox {
    Q_OBJECT
public:
    struct Fields {
        QString title;             // "车辆图片信息"; empty: no frame title
        QString pathLabel;         // "图片位置"
        QString pathName;          // Edit23
        QString nameLabel;         // "图片名称"; empty: no name field
        QString nameName;          // Edit17
        bool pickerOnFocus = true; // the ">>>" shows only while the path has the focus
        bool stretch = true;       // the box stretches the picture (else centres it)
    };
    PictureSection(const Fields& fields, QWidget* parent);

    PictureChooser* chooser() const { return m_chooser; }
    PictureBox* box() const { return m_box; }
    QLineEdit* path() const { return m_path; }
    QLineEdit* name() const { return m_name; }
    QPushButton* addButton(const QString& caption, const QString& objectName);
    void clear();   // path, name and box

private:
    QLineEdit* m_path;
    QLineEdit* m_name = nullptr;
    PictureBox* m_box;
    PictureChooser* m_chooser;
    class QHBoxLayout* m_buttons;
};

// 保存图片 of the picture lists and of the vehicle edit: the name and the path must be
// given; a path that names no file stores nothing and says nothing; otherwise the chosen
// picture is appended under `key` and `savedMessage` shown. True when a row was written.
bool StoreChosenPicture(const Pictures::PictureTable& t, const QString& key, const QString& name,
                        const PictureChooser& chooser, const QString& savedMessage,
                        const QList<QPair<QString, QVariant>>& extra = {});

// Shows the viewer over every picture of `key`, starting at the first.
void PreviewPictures(const Pictures::PictureTable& t, const QString& key, QWidget* owner);

struct PictureListSpec {
    QString caption;
    Pictures::PictureTable table;
    QList<GridColumn> columns;
    bool vehicle = true;                                   // sets ViewVehiclePictures
    QList<QPair<QString, QVariant>> extra;                 // further columns of an appended row
};

// The picture list of one vehicle or driver: add, show, download, delete and preview.
class PictureListDialog : public QDialog {
    Q_OBJECT
public:
    PictureListDialog(const PictureListSpec& decl, const QString& subject, QWidget* parent);

    Query& list() { return m_q; }
    void reload();
    void onSave();
    void onDelete();
    void onDownload();
    void onPreview();

protected:
    void showEvent(QShowEvent* e) override;

private:
    PictureListSpec m_spec;
    Query m_q;
    DataGrid* m_grid;
    PictureBox* m_box;
    PictureChooser* m_chooser;
    QLineEdit* m_subject;
    QLineEdit* m_path;
    QLineEdit* m_name;
};

// 其它图片管理: the pictures of one vehicle.
class TFormqttp : public PictureListDialog {
    Q_OBJECT
public:
    TFormqttp(const QString& plate, QWidget* parent);
};

// 驾驶员图片管理: the pictures of one driver (by licence number; rows carry his name).
class TFormjsytp : public PictureListDialog {
    Q_OBJECT
public:
    TFormjsytp(const QString& licence, const QString& driverName, QWidget* parent);
};
