/*
 * Chooses, stores, lists and previews the pictures of vehicles and drivers. A section embedded in
 * record forms and a separate list dialog both join a path box, a picker button and a picture box
 * through a chooser, and the shared store function takes its bytes from that chooser. The list
 * dialog works on whatever table its spec names, under a key given at construction; the classes
 * derived from it only supply the spec and key. Its grid, delete and preview use the current row
 * of one query, which is read again on each show, save and confirmed delete.
 */
#include "masterdata/picturewindows.h"

#include "core/ui/datagrid.h"
#include "core/ui/guard.h"
#include "core/ui/keyboard.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/archiverules.h"
#include "masterdata/masterwindows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- section of a form

PictureSection::PictureSection(const Fields& fields, QWidget* parent) : QGroupBox(fields.title, parent) {
    auto* outer = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    left->addWidget(new QLabel(fields.pathLabel, this), 0, 0);
    m_path = NamedEdit(this, fields.pathName);
    FitFieldWidth(m_path, kWholeValueCharacters);   // a file's path
    left->addWidget(m_path, 0, 1);
    auto* pick = NamedButton(this, fields.pathName + QStringLiteral("_pick"), QStringLiteral(">>>"));
    // The width is measured from the caption in the button's own font plus 24 pixels, so a larger
    // font does not cut it off.
    pick->setFixedWidth(pick->fontMetrics().horizontalAdvance(QStringLiteral(">>>")) + 24);
    left->addWidget(pick, 0, 2);
    if (fields.pickerOnFocus) AttachPickerButton(m_path, pick);
    // Without a label no name box is made and m_name stays null, which is why clear() tests it.
    if (!fields.nameLabel.isEmpty()) {
        left->addWidget(new QLabel(fields.nameLabel, this), 1, 0);
        m_name = NamedEdit(this, fields.nameName);
        left->addWidget(m_name, 1, 1);
    }
    m_buttons = new QHBoxLayout;
    // Row 2 stays empty until addButton is called, and row 3 takes the spare height so that the
    // fields keep to the top.
    left->addLayout(m_buttons, 2, 0, 1, 3);
    left->setRowStretch(3, 1);
    outer->addLayout(left, 1);
    m_box = new PictureBox(this, QStringLiteral("Image1"), fields.stretch);
    m_box->setMinimumSize(200, 150);
    outer->addWidget(m_box, 1);
    // Made last because it needs the path box, the button and the picture box.
    m_chooser = new PictureChooser(m_path, pick, m_box);
}

// Buttons stand in the order they are added; the caller connects the click.
QPushButton* PictureSection::addButton(const QString& caption, const QString& objectName) {
    QPushButton* b = NamedButton(this, objectName, caption);
    m_buttons->addWidget(b);
    return b;
}

void PictureSection::clear() {
    m_chooser->clear();
    if (m_name) m_name->clear();
}

bool StoreChosenPicture(const Pictures::PictureTable& t, const QString& key, const QString& name,
                        const PictureChooser& chooser, const QString& savedMessage,
                        const QList<QPair<QString, QVariant>>& extra) {
    // The name is tested first, so when both name and path are missing only the name is reported.
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("图片名称不能为空！"));
        return false;
    }
    // No bytes can mean that no path was given or that the path led to no picture. The path text
    // tells the two apart, and only the first gets a message.
    const auto bytes = chooser.bytesToStore();
    if (!bytes) {
        if (chooser.pathText().isEmpty()) Prompt::warning(QStringLiteral("请先选择图片位置！"));
        return false;
    }
    Pictures::Append(t, key, name, *bytes, extra);
    Prompt::info(savedMessage);
    return true;
}

// The viewer works over the local query, so it runs modally and is deleted before that query goes
// out of scope.
void PreviewPictures(const Pictures::PictureTable& t, const QString& key, QWidget* owner) {
    Query q;
    Pictures::List(q, t, key.trimmed());
    auto* viewer = new TFormtpbj(q, t.blobColumn, owner);
    viewer->showCurrent();
    viewer->exec();
    delete viewer;
}

// ---------------------------------------------------------------- picture lists

PictureListDialog::PictureListDialog(const PictureListSpec& decl, const QString& subject, QWidget* parent)
    : QDialog(parent), m_spec(decl) {
    setWindowTitle(decl.caption);
    // These flags leave a title bar without a close button, so the way out is the return button or
    // Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("该房间图片列表"), this);
    outer->addWidget(group);
    auto* layout = new QGridLayout(group);
    m_grid = new DataGrid(group, QStringLiteral("DBGrid1"), decl.columns);
    m_grid->setQuery(&m_q);
    layout->addWidget(m_grid, 0, 0, 1, 2);
    m_box = new PictureBox(group, QStringLiteral("Image1"));
    m_box->setMinimumSize(320, 240);
    layout->addWidget(m_box, 0, 2, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("选择图片"), group), 1, 0);
    m_path = NamedEdit(group, QStringLiteral("Edit1"));
    layout->addWidget(m_path, 1, 1, 1, 2);
    auto* choose = NamedButton(group, QStringLiteral("BitBtn1"), QStringLiteral("选择图片"));
    layout->addWidget(choose, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("图片名称"), group), 2, 0);
    m_name = NamedEdit(group, QStringLiteral("Edit2"));
    layout->addWidget(m_name, 2, 1, 1, 2);
    m_chooser = new PictureChooser(m_path, choose, m_box);

    auto* buttons = new QHBoxLayout;
    struct B {
        const char* name;
        const char* caption;
        void (PictureListDialog::*f)();
    };
    // Each entry ties an object name and a caption to its handler. The captions are Chinese and so
    // go through fromUtf8, while the names are plain ASCII.
    const B all[] = {{"BitBtn2", "保存图片", &PictureListDialog::onSave},
                     {"BitBtn3", "删除图片", &PictureListDialog::onDelete},
                     {"BitBtn4", "图片下载", &PictureListDialog::onDownload},
                     {"BitBtn5", "放大预览", &PictureListDialog::onPreview}};
    for (const B& b : all) {
        QPushButton* btn = NamedButton(group, QString::fromLatin1(b.name), QString::fromUtf8(b.caption));
        buttons->addWidget(btn);
        // The handler pointer is copied into the lambda because the array is gone once the
        // constructor returns.
        connect(btn, &QPushButton::clicked, this, [this, f = b.f] { Guarded([&] { (this->*f)(); }); });
    }
    buttons->addStretch();
    auto* close = NamedButton(this, QStringLiteral("BitBtn6"), QStringLiteral("返回"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons, 3, 0, 1, 4);
    // A hidden box holds the key: reload lists by it and onSave stores under it.
    m_subject = NamedEdit(group, QStringLiteral("editcp"));
    m_subject->setReadOnly(true);
    m_subject->setText(subject);
    m_subject->hide();

    // A click puts the picture of the query's current row into the box. onDownload takes its bytes
    // from the box and not from the query.
    connect(m_grid, &DataGrid::rowClicked, this, [this](qint64) {
        Guarded([&] { m_box->setBytes(m_q.value(m_spec.table.blobColumn).toByteArray()); });
    });
    connect(m_grid, &DataGrid::doubleClicked, this, [this] { Guarded([&] { onPreview(); }); });
    resize(820, 560);
}

void PictureListDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Guarded([&] { reload(); });
}

void PictureListDialog::reload() {
    Pictures::List(m_q, m_spec.table, m_subject->text());
    m_grid->reload();
}

void PictureListDialog::onSave() {
    // StoreChosenPicture tests the name too, but returning here keeps the chosen path, whereas
    // everything below empties the fields whatever the outcome.
    if (m_name->text().isEmpty()) {
        Prompt::warning(QStringLiteral("图片名称不能为空！"));
        return;
    }
    // Whatever the path gave, the fields are emptied and the list shown again.
    Guarded([&] {
        StoreChosenPicture(m_spec.table, m_subject->text(), m_name->text(), *m_chooser, QStringLiteral("图片保存成功！"),
                           m_spec.extra);
    });
    m_chooser->clear();
    m_name->clear();
    ForgetTyping(this);   // emptied: nothing typed is left to lose
    reload();
}

void PictureListDialog::onDelete() {
    if (!m_q.isOpen() || m_q.isEmpty() || m_q.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除选择的图片吗"))) return;
    // The id is taken before anything is cleared or reloaded, so the row deleted is the one the
    // user confirmed.
    const qint64 iid = m_q.integer(QStringLiteral("iid"));
    // Empties the path and the box as well, so the deleted picture does not stay on display.
    m_chooser->clear();
    m_name->clear();
    Master::DeleteRow(m_spec.table.table, iid);
    reload();
}

void PictureListDialog::onDownload() { DownloadPicture(this, m_box->bytes()); }

void PictureListDialog::onPreview() {
    if (!m_q.isOpen() || m_q.isEmpty() || m_q.eof()) return;
    // This variable is shared by the vehicle and driver lists, so it is set before each preview;
    // otherwise the value left by the other kind would still hold.
    ViewVehiclePictures = m_spec.vehicle;
    // The viewer gets all pictures under the row's key, so it begins with the first and not with
    // the selected one.
    PreviewPictures(m_spec.table, m_q.str(m_spec.table.keyColumn), this);
}

// The plate is the key. The spec's `vehicle` keeps its default of true, and no extra columns are
// passed.
TFormqttp::TFormqttp(const QString& plate, QWidget* parent)
    : PictureListDialog(
          [] {
              PictureListSpec s;
              s.caption = QStringLiteral("其它图片管理");
              s.table = Archive::VehiclePictures();
              s.columns = Columns({{"cphm", "车牌号码"}, {"tpmc", "图片名称"}});
              return s;
          }(),
          plate, parent) {
    setObjectName(QStringLiteral("TFormqttp"));
}

// Rows are keyed by licence, so the name travels as an extra column written with each appended
// picture; the grid's first column shows it. Capturing by reference is enough because the lambda
// is called at once, while driverName is still alive.
TFormjsytp::TFormjsytp(const QString& licence, const QString& driverName, QWidget* parent)
    : PictureListDialog(
          [&] {
              PictureListSpec s;
              s.caption = QStringLiteral("驾驶员图片管理");
              s.table = Archive::DriverPictures();
              s.columns = Columns({{"jsyxm", "驾驶员姓名"}, {"tpmc", "图片名称"}});
              s.vehicle = false;
              s.extra = {{QStringLiteral("jsyxm"), driverName}};
              return s;
          }(),
          licence, parent) {
    setObjectName(QStringLiteral("TFormjsytp"));
}
