#pragma once
#include "masterdata/masterwindows.h"
#include "records/compliance.h"

// The list, add and edit windows of the statutory fees, violations, annual inspections and
// insurance policies: declarations on the record kit; the saves go through the rules of
// records/compliance.h (record, ledger row and due row in one transaction).

// An add or edit dialog of one compliance kind.
class ComplianceForm : public MasterForm {
    Q_OBJECT
public:
    ComplianceForm(const FormSpec& decl, const Records::Kind& kind, QWidget* parent);

    const Records::Kind& kind() const { return m_kind; }

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;

private:
    const Records::Kind& m_kind;
};

// The list window of one compliance kind; 删除 removes the record with its ledger and due
// rows.
class ComplianceList : public MasterListWindow {
    Q_OBJECT
public:
    ComplianceList(const ListWindowSpec& decl, const Records::Kind& kind, QWidget* parent);
};

// ---------------------------------------------------------------- statutory fees

class TFormxzgf : public ComplianceForm {   // 新增规费
    Q_OBJECT
public:
    explicit TFormxzgf(QWidget* parent = nullptr);

protected:
    void afterWrite() override;
};

class TFormxggf : public ComplianceForm {   // 修改规费
    Q_OBJECT
public:
    explicit TFormxggf(QWidget* parent = nullptr);
};

class TFormgfglcx : public ComplianceList {   // 规费管理
    Q_OBJECT
public:
    explicit TFormgfglcx(QWidget* parent = nullptr);
};

// The add dialog of a fee for the vehicle `plate` (the vehicle status board's entry): the
// plate and a fresh number preset, shown modally; `afterSave` runs after each save.
void AddFeeForVehicle(const QString& plate, QWidget* owner, std::function<void()> afterSave = {});

// ---------------------------------------------------------------- violations

class TFormxzwzjl : public ComplianceForm {   // 新增违章信息
    Q_OBJECT
public:
    explicit TFormxzwzjl(QWidget* parent = nullptr);
};

class TFormxgwzjl : public ComplianceForm {   // 修改违章记录
    Q_OBJECT
public:
    explicit TFormxgwzjl(QWidget* parent = nullptr);
};

class TFormwzjlcx : public ComplianceList {   // 违章信息管理
    Q_OBJECT
public:
    explicit TFormwzjlcx(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------- annual inspections

class TFormxznj : public ComplianceForm {   // 新增年检
    Q_OBJECT
public:
    explicit TFormxznj(QWidget* parent = nullptr);
    void clearFields() override;   // and a fresh inspection number
};

class TFormxgnj : public ComplianceForm {   // 修改年检
    Q_OBJECT
public:
    explicit TFormxgnj(QWidget* parent = nullptr);
};

class TFormnjcx : public ComplianceList {   // 年检查询
    Q_OBJECT
public:
    explicit TFormnjcx(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------- insurance

class TFormxzbx : public ComplianceForm {   // 新增保险
    Q_OBJECT
public:
    explicit TFormxzbx(QWidget* parent = nullptr);
};

class TFormxgbx : public ComplianceForm {   // 修改保险
    Q_OBJECT
public:
    explicit TFormxgbx(QWidget* parent = nullptr);
};

class TFormbxcx : public ComplianceList {   // 保险信息
    Q_OBJECT
public:
    explicit TFormbxcx(QWidget* parent = nullptr);
};
