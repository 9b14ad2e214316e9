#pragma once
#include "core/ui/lookups.h"
#include "core/query.h"
#include "core/recordrules.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class MasterForm;

// The add and edit dialog of the window kit: a record form (a FormSpec of fields over a
// Master::RecordSpec, shown by a MasterForm), the field shorthand and the texts of a form's
// widgets. The list windows that open these dialogs: core/ui/listwindows.h.

struct FieldSpec {
    enum Type { Edit, Combo, Check, Memo };
    enum Pick { NoPick, CodeName, Department, Employee, PartnerUnit, Driver, FuelCard, Date, Lookup, Custom };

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
    QString heading;      // a heading on a row of its own over this field and those after it
    bool numeric = false;   // FilterNumericKey
    bool readOnly = false;
    // The program fills it with a proposal (an odometer, a computed figure): it selects its
    // whole text on the focus (MarkProposalField). Date fields, today's dates and presets are
    // marked without it.
    bool proposed = false;
    bool hidden = false;    // the hidden 是否停用 check boxes, the number edjh
    int maxLength = 0;
    // Pickers: the ">>>" button's control name (default objectName + "_pick"); shown always
    // instead of only while the field has the focus.
    QString pickerName;
    bool pickerShown = false;
    // Pick == Lookup: the dialog of `lookup` over `lookupLoad`'s statement (else the kind's
    // base listing); the picked row's `take` goes into the field, and each of `copies`
    // (picked field -> form column) into another field.
    Lookups::Kind lookup = Lookups::Kind::Vehicle;
    std::function<void(Query&)> lookupLoad;
    QString take;
    QList<QPair<QString, QString>> copies;
    // Pick == Custom: the picker itself; true when it changed the form (pickNext follows).
    std::function<bool(MasterForm& form)> pickWith;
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
    QStringList enterChain;         // object names; Enter moves along ("" ends a chain, another follows)
    bool enterLastSaves = false;
    bool clearOnShow = true;        // add forms: every field empty, focus in the name
    bool clearCombos = true;        // clearing the fields also clears the combo boxes
    QString saveCaption = QStringLiteral("保存");
    QString closeCaption = QStringLiteral("返回");
    int columnsPerRow = 2;
    // Record dialogs.
    QStringList todayColumns;       // date fields set to today when a new record starts
    QString addMessage;             // shown after an add form saved (empty: none)
    QStringList keptForNext;        // add forms: columns the next record starts with as the last one left them
    QString editMessage = QStringLiteral("修改成功！");
};

// The add and edit forms of the list windows. An add form stays open after a save, empty
// and (numbered kinds) with the next number in its hidden field edjh; an edit form writes the
// row it was filled from and closes.
class MasterForm : public QDialog {
    Q_OBJECT
public:
    explicit MasterForm(const FormSpec& desc, QWidget* parent = nullptr);

    // Run after every saved record (the list reload of the opener).
    void setAfterSave(std::function<void()> f) { m_afterSave = std::move(f); }
    // The row an edit form writes.
    void setRowId(qint64 iid) { m_iid = iid; }
    qint64 rowId() const { return m_iid; }
    // Whether a save updates a row (an edit form, or a form filled from a row).
    bool editing() const { return m_spec.isEdit || m_iid != 0; }
    // Fills every field from the row's columns (a check box ticked when the value is "是")
    // and takes the row's iid.
    virtual void fill(const Query& row);
    // A value handed over by the opener (plate, number): kept when the form clears.
    void preset(const QString& column, const QString& text);
    // Starts a new record: fields cleared but the presets, today's date in todayColumns,
    // and for numbered kinds the next number (unless the opener preset one).
    void startNew();

    QWidget* field(const QString& column) const;
    QString text(const QString& column) const;
    void setText(const QString& column, const QString& text);
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* pickButton(const QString& column) const { return m_pickButtons.value(column.toLower()); }
    const FormSpec& desc() const { return m_spec; }

    // A further button after 保存 and 返回, or in front of `before` (one of the row's).
    QPushButton* addButton(const QString& caption, const QString& objectName, QPushButton* before = nullptr);
    // A further part of the form below the fields (for example a picture group).
    void addSection(QWidget* section);
    // Puts the fields on a first page `fieldsTitle` and `page` beside it.
    void addPage(const QString& fieldsTitle, const QString& title, QWidget* page);

    // 保存: true when a record was written.
    bool save();
    virtual void clearFields();
    void focusFirst();
    // Runs the picker of a field (what its ">>>" button does).
    void pick(const QString& column);

protected:
    // The texts bound for the record's columns; subclasses add values not on the form.
    virtual Master::Texts collect() const;
    // Writes the record, all or nothing: a new row (*iid receives it) or the edit of
    // rowId(). The default writes desc().record and writeWith in one transaction; a form
    // whose rules own the whole save (record, ledger, due and other rows) overrides it.
    virtual std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid);
    // Runs inside the save's transaction after the record's row `iid` was written: rows
    // written here stay or go with it. An exception undoes the whole save. (Writes that need
    // no widget belong in RecordSpec::alsoWrite.)
    virtual void writeWith(const Master::Texts& texts, qint64 iid);
    // After a successful write: add forms start a new record and focus the first field;
    // edit forms say editMessage and close.
    virtual void afterWrite();
    // After a save that found the entry saved already by an attempt the server never
    // answered (the message was shown, the opener's list read again): add forms start a new
    // record.
    virtual void afterAlreadySaved();
    // A success message with, when the save took another number than the form showed, the
    // number saved.
    QString savedMessage(const QString& text) const;
    // The refusal's message and focus.
    virtual void refuse(const Master::Refusal& r);
    void onPick(const FieldSpec& f);
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    FormSpec m_spec;
    QHash<QString, QWidget*> m_fields;          // by lower-case column
    QHash<QString, QPushButton*> m_pickButtons; // by lower-case column
    QHash<QString, QString> m_presets;          // by lower-case column
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    class QVBoxLayout* m_outer = nullptr;
    QWidget* m_fieldsPanel = nullptr;
    class QTabWidget* m_pages = nullptr;
    class QHBoxLayout* m_buttonRow = nullptr;
    std::function<void()> m_afterSave;
    qint64 m_iid = 0;
    QString m_numberNote;   // savedMessage's addition for the last save
};

// Makes a ">>>" button that shows while `edit` has the focus and hides when the focus goes
// anywhere but the button, and when the button itself loses the focus.
void AttachPickerButton(QWidget* edit, QPushButton* button);

// Texts of a widget of a form: line edit, text box, combo box text, check box "是"/"否".
QString WidgetText(const QWidget* w);
void SetWidgetText(QWidget* w, const QString& text);

// Shorthand of the window declarations.
FieldSpec Field(const QString& column, const QString& label, const QString& objectName,
                FieldSpec::Pick pick = FieldSpec::NoPick);
FieldSpec ComboField(const QString& column, const QString& label, const QString& objectName,
                     const QStringList& items);
FieldSpec HiddenFlag(const QString& column = QStringLiteral("Sfty"), const QString& objectName = QStringLiteral("cb1"));
// An amount or quantity: numeric keys only.
FieldSpec NumberField(const QString& column, const QString& label, const QString& objectName);
// A date with its ">>>" picker (button `pickerName`), focus to `next` after a pick.
FieldSpec DateField(const QString& column, const QString& label, const QString& objectName,
                    const QString& pickerName = {}, const QString& next = {});
// A field filled from a lookup dialog: the picked row's `take` column.
FieldSpec LookupField(const QString& column, const QString& label, const QString& objectName, Lookups::Kind kind,
                      const QString& take, std::function<void(Query&)> load = {});
// The plate of a record dialog, picked among the vehicles of `which` (the vehicle lookup).
FieldSpec VehicleField(const QString& column, const QString& label, const QString& objectName,
                       Lookups::VehicleChoice which = Lookups::VehicleChoice::AvailableInScope);
// A multi-line text.
FieldSpec MemoField(const QString& column, const QString& label, const QString& objectName);
// The hidden, read-only number field edjh of numbered kinds (column djh).
FieldSpec NumberNoField();
