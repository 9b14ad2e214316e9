#pragma once
#include "core/datagrid.h"
#include "core/query.h"
#include "masterdata/lookuprules.h"
#include "masterdata/mastertables.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// The list, add and edit windows of the master tables. A window is a subclass that fills a
// desc in its constructor and overrides the hooks where it departs from the pattern.

// ---------------------------------------------------------------- list window

struct SearchBoxSpec {
    enum Type { Edit, Combo, Date };
    QString label;        // may hold "\n" for a two-line label
    QString objectName;   // Edit1, Edit2, ComboBox1
    Type type = Edit;     // Date: an edit with a ">>>" date picker shown while it has the focus
    QStringList items{};  // Combo: its fixed items (nothing chosen at first)
    bool editable = true; // Combo: the text may be typed
    QString pickerName{}; // Date: the picker button's name
    int pickNext = -1;    // Date: the box that takes the focus after a pick
};

struct ListWindowSpec {
    enum Button { Search = 0x01, Add = 0x02, Edit = 0x04, Delete = 0x08, Export = 0x10, Close = 0x20 };

    QString caption;
    Tables::TableDef table;
    QList<SearchBoxSpec> boxes;
    QString note;                    // a hint shown after the search boxes
    QList<GridColumn> columns;
    int buttons = Search | Add | Edit | Delete | Export | Close;
    QString closeCaption = QStringLiteral("退出");
    QString addCaption = QStringLiteral("新增");
    QString deleteCaption = QStringLiteral("删除");
    QString countLabel = QStringLiteral("记录数：");   // empty: no status bar
    bool storeClickedId = true;      // a grid click stores the row's iid in SelectedRecordId
    bool wheelMovesRow = false;
    bool enforceModifyRight = false; // 修改 and 删除 refuse an operator whose right is "无"
    bool doubleClickEdits = false;   // a double click on the grid acts as 修改
    // The first load when it needs more than a fixed statement (the fleet scope); opens q.
    std::function<void(Query& q)> listing;
    QString sumField;                // a total of this field over the rows listed, in the status bar
    QString sumLabel;                // its caption
};

class MasterListWindow : public QWidget {
    Q_OBJECT
public:
    explicit MasterListWindow(const ListWindowSpec& desc, QWidget* parent = nullptr);
    ~MasterListWindow() override;

    Query& list() { return m_list; }
    DataGrid* grid() const { return m_grid; }
    QLineEdit* box(int i) const;
    QComboBox* combo(int i) const;
    QStringList boxTexts() const;
    const ListWindowSpec& desc() const { return m_spec; }

    // Loads: every one ends by showing the rows and writing the count.
    // The table's first load (or the search where the list has no other); a list with a
    // fleet scope or a date window overrides it.
    virtual void loadAll();
    void runSearch();    // 查询 with the boxes' texts
    void reopenList();   // the present statement again (the search stays in force)
    void loadAllAtLast(); // the first load, with the last row current (after a new record)
    void refresh();      // shows the list's rows as they are and writes the count
    QString countText() const;
    QString sumText() const;

    // The buttons' actions (also what tests call).
    void onSearch();
    void onAdd();
    void onEdit();
    void onDelete();
    void onExport();

protected:
    // The add form (modal, owned by this window); null: none.
    virtual QDialog* createAddForm() { return nullptr; }
    // The edit form filled from the current row of list(); null: none.
    virtual QDialog* createEditForm() { return nullptr; }
    // After 查询 has loaded the list, before the count is written; false ends the handler
    // without writing the count.
    virtual bool afterSearch() { return true; }
    // 删除 of the current row (the list is open and not empty): asks, deletes by iid,
    // reopens. Returns whether a row was deleted.
    virtual bool deleteCurrent();
    // After 修改's form returned: reopen is done by the form; the list moves to the row last
    // clicked in any list.
    virtual void afterEdit();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    QPushButton* button(ListWindowSpec::Button b) const { return m_buttons.value(b); }
    // A further button of the top panel, after the standard ones.
    QPushButton* addButton(const QString& caption, const QString& objectName);

    ListWindowSpec m_spec;
    Query m_list;
    DataGrid* m_grid = nullptr;
    QList<QWidget*> m_boxes;
    QHash<int, QPushButton*> m_buttons;
    class QHBoxLayout* m_top = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_sum = nullptr;
    bool m_loaded = false;
};

// ---------------------------------------------------------------- record form

struct FieldSpec {
    enum Type { Edit, Combo, Check };
    enum Pick { NoPick, CodeName, Department, Employee, PartnerUnit, Driver, FuelCard, Date };

    QString column;       // the column the field writes (and is filled from)
    QString label;
    QString objectName;   // Edit1, ComboBox1, cb1 ...
    Type type = Edit;
    QStringList items;    // combo list
    bool comboEditable = true;
    Pick pick = NoPick;
    QString pickNext;     // object name focused after a pick (empty: none)
    bool pickNextAlways = false;  // ... also when nothing was picked
    QString hint;         // a note shown after the field
    bool numeric = false;   // FilterNumericKey
    bool readOnly = false;
    bool hidden = false;    // the hidden 是否停用 check boxes
    int maxLength = 0;
};

struct FormSpec {
    QString caption;
    QList<FieldSpec> fields;
    Master::RecordSpec record;
    bool isEdit = false;
    QString nameField;              // object name of the name field
    QString firstField;             // focused on show and after a save (empty: the name field)
    QString codeField;              // its quick-code field: filled when the name is left (add forms)
    bool emptyNameClearsCode = true;
    QStringList enterChain;         // object names; Enter moves along
    bool enterLastSaves = false;
    bool clearOnShow = true;        // add forms: every field empty, focus in the name
    bool clearCombos = true;        // clearing the fields also clears the combo boxes
    QString saveCaption = QStringLiteral("保存");
    QString closeCaption = QStringLiteral("返回");
    int columnsPerRow = 2;
};

class MasterForm : public QDialog {
    Q_OBJECT
public:
    explicit MasterForm(const FormSpec& desc, QWidget* parent = nullptr);

    // Run after every saved record (the list reload of the opener).
    void setAfterSave(std::function<void()> f) { m_afterSave = std::move(f); }
    // The row an edit form writes.
    void setRowId(qint64 iid) { m_iid = iid; }
    qint64 rowId() const { return m_iid; }
    // Fills every field from the row's columns (a check box ticked when the value is "是").
    void fill(const Query& row);

    QWidget* field(const QString& column) const;
    QString text(const QString& column) const;
    void setText(const QString& column, const QString& text);
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* pickButton(const QString& column) const { return m_pickButtons.value(column.toLower()); }

    // A further button beside 保存 and 返回.
    QPushButton* addButton(const QString& caption, const QString& objectName);
    // A further part of the form below the fields (for example a picture group).
    void addSection(QWidget* section);
    // Puts the fields on a first page `fieldsTitle` and `page` beside it.
    void addPage(const QString& fieldsTitle, const QString& title, QWidget* page);

    // 保存: true when a record was written.
    bool save();
    virtual void clearFields();
    void focusFirst();

protected:
    // The texts bound for the record's columns; subclasses add values not on the form.
    virtual Master::Texts collect() const;
    // Runs inside the save's transaction after the record's row `iid` was written: rows
    // written here stay or go with it. An exception undoes the whole save.
    virtual void writeWith(const Master::Texts& texts, qint64 iid);
    // After a successful write: add forms clear and focus the name; edit forms say
    // "修改成功！" and close.
    virtual void afterWrite();
    // The refusal's message and focus.
    virtual void refuse(const Master::Refusal& r);
    void onPick(const FieldSpec& f);
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    FormSpec m_spec;
    QHash<QString, QWidget*> m_fields;          // by lower-case column
    QHash<QString, QPushButton*> m_pickButtons; // by lower-case column
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    class QVBoxLayout* m_outer = nullptr;
    QWidget* m_fieldsPanel = nullptr;
    class QTabWidget* m_pages = nullptr;
    class QHBoxLayout* m_buttonRow = nullptr;
    std::function<void()> m_afterSave;
    qint64 m_iid = 0;
};

// Makes a ">>>" button that shows while `edit` has the focus and hides when the focus goes
// anywhere but the button, and when the button itself loses the focus.
void AttachPickerButton(QWidget* edit, QPushButton* button);

// A fleet combo of a form or list: for an operator of one fleet it shows his fleet and is
// disabled; otherwise it offers `fleets` and shows `shown`.
void ScopeFleetCombo(QComboBox* box, const QStringList& fleets, const QString& shown);

// Texts of a widget of a form: line edit, combo box text, check box "是"/"否".
QString WidgetText(const QWidget* w);
void SetWidgetText(QWidget* w, const QString& text);

// Shorthand of the window declarations.
FieldSpec Field(const QString& column, const QString& label, const QString& objectName,
                FieldSpec::Pick pick = FieldSpec::NoPick);
FieldSpec ComboField(const QString& column, const QString& label, const QString& objectName,
                     const QStringList& items);
FieldSpec HiddenFlag(const QString& column = QStringLiteral("Sfty"), const QString& objectName = QStringLiteral("cb1"));
QList<GridColumn> Columns(std::initializer_list<std::pair<const char*, const char*>> list);
