#pragma once
#include "core/ui/datagrid.h"
#include "core/ui/readstatus.h"
#include "core/ui/recordform.h"

#include <QWidget>

class QStatusBar;
class QHBoxLayout;
class FlowLayout;

// The list windows of the window kit (the master tables' windows and the record windows of
// every subsystem); their add and edit dialogs are core/ui/recordform.h, which this header
// includes. A window is a subclass that fills a desc in its constructor and overrides the
// hooks where it departs from the pattern. What the kit takes from a subsystem
// (the lookup dialogs, the fleets of a fleet box) is registered at start-up.

// ---------------------------------------------------------------- list window

// A filter box of a list or query window; its text goes to the search as box i.
struct SearchBoxSpec {
    enum Type {
        Edit,     // a line edit
        Combo,    // a drop-down, nothing chosen at first (editable unless said otherwise)
        Date,     // a date edit with its ">>>" picker (yyyy-MM-dd), shown while it has the focus
        Choice,   // a fixed list, its first entry shown ("所有": no condition)
        Fleet,    // the fleet box: "管理所有车队" and the fleets; an operator of one fleet sees
                  // his own, disabled (the search applies his scope whatever the box shows)
        Radio,    // one radio button per entry of `items` (the first checked); its text is the
                  // checked entry's; the buttons are named by `radioNames`
    };
    QString label;         // may hold "\n" for a two-line label
    QString objectName;    // Edit1, Edit2, ComboBox1, cbsscd ...
    Type type = Edit;
    QStringList items{};   // Combo, Choice: the entries
    bool editable = true;  // Combo: the text may be typed
    QString pickerName{};  // Date: the ">>>" button (default: objectName + "_pick")
    int pickNext = -1;     // Date: the box that takes the focus after a pick
    Tables::FleetSource fleets = Tables::FleetSource::FleetTable;   // Fleet: where its fleets come from
    int width = 0;         // 0: the default width
    QStringList radioNames{};   // Radio: the buttons' control names
    // Edit: a ">>>" button (pickerName) beside the box, shown once the box was entered, that
    // runs this lookup on the box.
    std::function<void(QLineEdit* box, QWidget* owner)> pick{};
};

// A date box with its ">>>" button `pickerName`; after a pick the focus goes to box `next`.
SearchBoxSpec DateBox(const QString& label, const QString& objectName, const QString& pickerName, int next = -1);

// A button of a list window: which one, its control name and caption.
struct ButtonSpec {
    int id;               // ListWindowSpec::Button
    QString objectName;
    QString caption;
};

// A sum shown in the status bar beside the count ("合计金额：" 1234.5), over the rows of the
// list's last load.
struct TotalSpec {
    QString label;
    QString field;
    QString objectName;   // the label showing the sum
};

// The grid under the list that follows its current row (the lines of the selected record).
struct DetailSpec {
    QString objectName = QStringLiteral("DBGrid2");
    QList<GridColumn> columns;
    // Loads `detail` for the list's current row (opened); called whenever that row changes
    // and after every load. The list is closed or empty: the detail is closed.
    std::function<void(Query& detail, const Query& list)> load;
};

struct ListWindowSpec {
    enum Button { Search = 0x01, Add = 0x02, Edit = 0x04, Delete = 0x08, Export = 0x10, Close = 0x20 };

    QString caption;
    Tables::TableDef table;
    QList<SearchBoxSpec> boxes;
    QString note;                    // a hint shown after the search boxes
    QString noteStyle;               // its style sheet ("color: red")
    QList<GridColumn> columns;
    int buttons = Search | Add | Edit | Delete | Export | Close;
    QList<ButtonSpec> buttonNames;   // control names and captions that differ from the defaults
    // The buttons' order from the left where it is not 查询 新增 修改 删除 导出Excel 退出 (ids of
    // Button; those of `buttons` missing here follow in that order).
    QList<int> buttonOrder;
    bool buttonsOnOwnRow = false;    // the buttons in a row under the filters
    QString closeCaption = QStringLiteral("退出");
    QString addCaption = QStringLiteral("新增");
    QString deleteCaption = QStringLiteral("删除");
    QString countLabel = QStringLiteral("记录数：");   // empty: no status bar
    bool showCount = true;           // false: the bar shows its totals only (the count is kept unseen)
    QString statusName = QStringLiteral("sb1");
    QString countName = QStringLiteral("sb1_count");
    QList<TotalSpec> totals;         // sums beside the count
    QString sumField;                // shorthand for one total: its field (label sb1_sum) ...
    QString sumLabel;                // ... and caption
    bool storeClickedId = true;      // a grid click stores the row's iid in SelectedRecordId
    bool wheelMovesRow = false;
    bool enforceModifyRight = false; // 修改 and 删除 refuse an operator whose right is "无"
    bool exportXlsx = false;         // 导出Excel writes a workbook (.xlsx) instead of an .xls
    bool doubleClickEdits = false;   // a double click on the grid acts as 修改
    // The first load when it needs more than a statement of the table (it opens q).
    std::function<void(Query& q)> listing;
    // The 查询 of a list whose rules build their own statement from the box texts (it opens
    // q); replaces table.search in 查询 and in the date-window and own-query first loads.
    std::function<void(Query& q, const QStringList& boxes)> search;

    // ---- record windows (list, add dialog, edit dialog)
    enum class FirstLoad {
        Table,        // table.reload, else table.load (each in the table's fleet scope), else the search
        DateWindow,   // the search over the last windowDays days up to today
        OwnQuery,     // the window's 查询 with the boxes as they are
    };
    FirstLoad firstLoad = FirstLoad::Table;
    int windowDays = 360;
    bool windowDatesShown = true;    // the date boxes show the window's dates (else stay empty)
    bool reconnectOnShow = false;    // EnsureServerConnection before the first load
    // What the list does after an add or edit dialog saved a record.
    enum class AfterSave {
        Reload,   // table.reload (or the first load for a master list; an edit: the present statement)
        Search,   // the window's 查询 with the boxes as they are
        Reopen,   // the list's present statement again
    };
    AfterSave afterSave = AfterSave::Reload;
    // A 查询 refused (a date that does not read) leaves the previous rows shown (else the
    // list is closed until a 查询 succeeds); one the database failed shows 查询失败.
    bool keepListOnError = false;
    // What the list does when the edit dialog returned.
    enum class AfterEdit {
        Locate,           // moves to the row of SelectedRecordId
        ReloadThenLocate, // loads table.reload, then locates
        Search,           // runs its 查询
    };
    AfterEdit afterEdit = AfterEdit::Locate;
    // The question of 删除.
    enum class DeleteAsk {
        Name,    // "您确定要删除" + the row's table.nameColumn + "记录吗？"
        Plate,   // the same with the row's cphm
        Plain,   // deleteText
    };
    DeleteAsk deleteAsk = DeleteAsk::Name;
    QString deleteText = QStringLiteral("您确定要删除你选择的这条记录吗？");
    QList<Master::DeleteStep> deleteOrder;   // empty: the row of table.table by iid
    // The dialogs of 新增 and 修改, made with the list window as owner. The list wires their
    // reload (afterSave) and fills the edit dialog from its current row.
    std::function<MasterForm*(QWidget* owner)> addForm;
    std::function<MasterForm*(QWidget* owner)> editForm;
    // A second grid that follows the current row.
    std::optional<DetailSpec> detail;
};

// Names for the standard buttons of a list (those of the ListWindowSpec::Button mask
// `buttons`, in the order 查询 新增 修改 删除 导出Excel 返回): BitBtn<first>, BitBtn<first+1> ...;
// the close button captioned `closeCaption`.
QList<ButtonSpec> BitBtnNames(int buttons, int first = 1, const QString& closeCaption = QStringLiteral("返回"));

class MasterListWindow : public QWidget {
    Q_OBJECT
public:
    explicit MasterListWindow(const ListWindowSpec& desc, QWidget* parent = nullptr);
    ~MasterListWindow() override;

    Query& list() { return m_list; }
    DataGrid* grid() const { return m_grid; }
    DataGrid* detailGrid() const { return m_detailGrid; }
    Query& detail() { return m_detail; }
    QLineEdit* box(int i) const;       // box i when it is a line edit
    QComboBox* combo(int i) const;     // box i when it is a drop-down
    QStringList boxTexts() const;
    const ListWindowSpec& desc() const { return m_spec; }
    QPushButton* button(ListWindowSpec::Button b) const { return m_buttons.value(b); }
    // A further button after the standard ones, or in front of `before` (one of the row's).
    QPushButton* addButton(const QString& caption, const QString& objectName, QPushButton* before = nullptr);
    // Makes the list a tab page of `owner`: it is freed with that window, and its close
    // button closes that window.
    void embedAsPage(QWidget* owner);

    // Loads: every one ends by showing the rows and writing the count and totals.
    // The first load (ListWindowSpec::firstLoad); a window may override it.
    virtual void loadAll();
    void runSearch();    // 查询 with the boxes' texts
    void reopenList();   // the present statement again (the search stays in force)
    void reloadTable(bool edit = false);  // table.reload (the dialogs' reload; table.editReload
                                          // after an edit), else the first load
    void loadAllAtLast(); // the first load, with the last row current (after a new record)
    void refresh();      // shows the list's rows as they are and writes the count and totals
    // The count, or kQueryFailed while the list holds nothing because its query failed.
    QString countText() const;
    static inline const QString kQueryFailed = ReadStatus::kFailed;
    QString totalText(int i) const;
    QString sumText() const { return totalText(0); }

    // The buttons' actions (also what tests call).
    virtual void onSearch();
    void onAdd();
    void onEdit();
    void onDelete();
    void onExport();

protected:
    // Blanks the totals (a window that sums nothing before its first 查询).
    void clearTotals() { m_read.clearTotals(); }
    // The add form (modal, owned by this window); null: none. The default makes
    // desc().addForm and wires its reload.
    virtual QDialog* createAddForm();
    // The edit form filled from the current row of list(); null: none. The default makes
    // desc().editForm, fills it and wires its reload.
    virtual QDialog* createEditForm();
    // After 查询 has loaded the list, before the count is written; false ends the handler
    // without writing the count.
    virtual bool afterSearch() { return true; }
    // 删除 of the current row (the list is open and not empty): asks, runs the delete
    // order (or deletes by iid), reopens. Returns whether a row was deleted.
    virtual bool deleteCurrent();
    // The question 删除 asks for the current row.
    virtual QString deleteQuestion() const;
    // After 修改's form returned (ListWindowSpec::afterEdit).
    virtual void afterEdit();
    // Work a load needs done first (a marking the listing reads); when the database fails
    // it, the list shows the failed read as a failed query does.
    void workBeforeListing(const std::function<void()>& work);
    // What a saved dialog runs (ListWindowSpec::afterSave; edits keep the present statement
    // of a master list).
    void reloadAfterSave(bool edit);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    ListWindowSpec m_spec;
    Query m_list;
    Query m_detail;
    DataGrid* m_grid = nullptr;
    DataGrid* m_detailGrid = nullptr;
    QList<QWidget*> m_boxes;
    QHash<int, QPushButton*> m_buttons;
    FlowLayout* m_buttonRow = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_count = nullptr;
    ReadStatus m_read;           // the count, the totals and the grid of the list's reads
    bool m_loaded = false;
    bool m_loadFailed = false;   // the list is closed because the database failed its query

private:
    // In a handler of a load's failure: closes the list and shows that it holds nothing.
    void loadFailed();
    void buildBoxes(FlowLayout* flow);
    void openSearch(const QStringList& texts);   // the search over these box texts, opened
    void loadDetail();
    QStringList windowTexts() const;   // the box texts with the date window filled in
};

// The entries of a fleet box ("管理所有车队" first, then the fleets of the source), given at
// start-up by the subsystem that keeps the fleets.
void SetFleetChoices(std::function<QStringList(Tables::FleetSource)> choices);

// A fleet combo of a form or list: for an operator of one fleet it shows his fleet and is
// disabled; otherwise it offers `fleets` and shows `shown`.
void ScopeFleetCombo(QComboBox* box, const QStringList& fleets, const QString& shown);
// ScopeFleetCombo with the fleets read by `fleets`: when reading fails, the combo holds the
// operator's scope alone and reads its fleets again at its next use (see FillOnUse).
void FillFleetCombo(QComboBox* box, const std::function<QStringList()>& fleets, const QString& shown);

// Grid columns of field and title, each opening `width` pixels wide.
QList<GridColumn> Columns(std::initializer_list<std::pair<const char*, const char*>> list, int width = 100);
