#pragma once
#include "core/query.h"

#include <QDialog>
#include <QWidget>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFormgbtzcx;

// "新增通知" (editing false) and "修改通知" (editing true): title, text and sender of one
// notice.
class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    NoticeDialog(TFormgbtzcx* list, bool editing);
    QLineEdit* Edit1;        // 通知标题
    QPlainTextEdit* Memo1;   // 通知内容
    QComboBox* ComboBox1;    // 发件人
    QPushButton* BitBtn1;    // 保存
    QPushButton* BitBtn2;    // 取消
    void save();

private:
    TFormgbtzcx* m_list;
    bool m_editing;
    qint64 m_iid = 0;
};

class TFormxztz : public NoticeDialog {
    Q_OBJECT
public:
    explicit TFormxztz(TFormgbtzcx* list) : NoticeDialog(list, false) {}
};

class TFormxgtz : public NoticeDialog {
    Q_OBJECT
public:
    explicit TFormxgtz(TFormgbtzcx* list) : NoticeDialog(list, true) {}
};

// "通知查询": the broadcast notices.
class TFormgbtzcx : public QWidget {
    Q_OBJECT
public:
    explicit TFormgbtzcx(QWidget* parent = nullptr);

    QLineEdit* Edit1;      // 输入通知标题
    QLineEdit* Edit2;      // 通知发布日期从
    QLineEdit* Edit3;      // 到
    QComboBox* ComboBox1;  // 发布人
    QPushButton* BitBtn1;  // 查询
    QPushButton* BitBtn2;  // 新增
    QPushButton* BitBtn3;  // 修改或阅读
    QPushButton* BitBtn4;  // 删除
    QPushButton* BitBtn5;  // 导出Excel
    QPushButton* BitBtn6;  // 清空
    QPushButton* BitBtn7;  // 退出
    QLabel* countLabel;    // the status bar's number of notices
    DataGrid* DBGrid1;
    Query qgbtzcx;

    void runQuery();
    void addNotice();
    void editNotice();
    void deleteNotice();
    void exportList();
    void clearAll();
    // Queries again with the current statement and shows the count.
    void refresh();
};
