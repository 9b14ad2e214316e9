/*
 * Keeps the rules of the reminder items in x_qttxb and of their due rows in x_qtdqb: the proposed
 * due date, the record with its checks, the search and the delete order. The check, save, delete
 * and open functions only pass these declarations on to the record kit, so they follow the same
 * rules as the windows. The number djh ties an item to its due row, which is there only while the
 * item has a due date.
 */
#include "system/otheritems.h"

#include "core/duerows.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/query.h"
#include "core/session.h"

namespace {

struct Interval {
    const char* name;
    int days;
};

// The order here is also the order in the project-name box. A row added here gives both a new
// choice and its interval.
const Interval kIntervals[] = {
    {"二级维护", 120}, {"一级评定", 365}, {"道路运输证", 365}, {"车辆行驶证", 365}, {"罐体检测", 365},
};

// The keys must equal the column names in OtherItemRecord(). The iid is passed separately on
// saving, and fleet and operator are left out because they are not taken from the item.
Master::Texts textsOf(const OtherItem& item) {
    return {{QStringLiteral("djh"), item.djh},   {QStringLiteral("cphm"), item.cphm},
            {QStringLiteral("xmmc"), item.xmmc}, {QStringLiteral("blrq"), item.blrq},
            {QStringLiteral("dqrq"), item.dqrq}, {QStringLiteral("bzsm"), item.bzsm}};
}

}  // namespace

const QStringList& OtherItemNames() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const QStringList names = [] {
        QStringList l;
        for (const auto& i : kIntervals) l << QString::fromUtf8(i.name);
        l << QString();
        return l;
    }();
    return names;
}

std::optional<int> OtherItemInterval(const QString& name) {
    for (const auto& i : kIntervals)
        if (name == QString::fromUtf8(i.name)) return i.days;
    return std::nullopt;
}

// The match on the name is exact, so a free text without an interval leaves the due date as typed.
std::optional<QString> OtherItemDefaultDue(const QString& name, const QString& doneText) {
    if (name.isEmpty() || doneText.isEmpty()) return std::nullopt;
    const std::optional<int> days = OtherItemInterval(name);
    if (!days) return std::nullopt;
    QDate done;
    if (!Fmt::parseDate(doneText, &done)) return QString();
    // Intervals are plain days, not calendar months or years: 二级维护 done on 2023-01-01 gives
    // 2023-05-01 (120 days), and 365 days from 2024-01-01 end on 2024-12-31 because of the leap
    // day.
    return Fmt::date(done.addDays(*days));
}

Master::RecordSpec OtherItemRecord() {
    using Master::Check;
    using Master::Kind;
    Master::RecordSpec r;
    r.table = QStringLiteral("x_qttxb");
    r.columns = {{QStringLiteral("xmmc"), Kind::Text, QStringLiteral("项目名称")},
                 {QStringLiteral("cphm"), Kind::Text, QStringLiteral("车牌号码")},
                 {QStringLiteral("blrq"), Kind::DateTime},
                 {QStringLiteral("dqrq"), Kind::DateTime},
                 {QStringLiteral("bzsm"), Kind::Text, QStringLiteral("备注")}};
    // dqrq has no check, since an item without a due date is valid.
    r.checks = {{Check::Required, QStringLiteral("cphm"), QStringLiteral("车牌号码不能为空！"), false},
                {Check::Required, QStringLiteral("xmmc"), QStringLiteral("项目名称不能为空！"), false},
                {Check::Required, QStringLiteral("blrq"), QStringLiteral("办理日期不能为空！"), false}};
    r.numbered = DocKind::OtherReminder;
    r.plateColumn = QStringLiteral("cphm");
    // The name is read when the function is called, not when the spec is built.
    r.computed = {{QStringLiteral("czy"), [] { return QVariant(SessionUserName); }}};
    Master::DueSpec due;
    // The pointer stays valid because otherItem() returns a static table.
    due.table = &DueRows::otherItem();
    due.due = QStringLiteral("dqrq");
    due.columns = {{QStringLiteral("xmmc"), QStringLiteral("xmmc")},
                   {QStringLiteral("cphm"), QStringLiteral("cphm")},
                   {QStringLiteral("sscd"), QStringLiteral("sscd")},
                   {QStringLiteral("blrq"), QStringLiteral("blrq")}};
    due.when = [](const Master::Saved& s) { return !s.value(QStringLiteral("dqrq")).isNull(); };
    due.followEdits = true;   // a due date added or cleared by an edit adds or removes the row
                              // (an edited item is unhandled again: DueRows::otherItem())
    r.due = due;
    return r;
}

Search::Plan OtherItemSearch() {
    Search::Plan s;
    s.head = QStringLiteral("select * from x_qttxb where 1=1 ");
    s.pieces = {Search::PlatePiece(0), Search::DateFrom(1, QStringLiteral("blrq")), Search::DateTo(2, QStringLiteral("blrq")),
                Search::ChoicePiece(3, QStringLiteral("xmmc"), QStringLiteral("xmmc"))};
    s.tail = QStringLiteral(" order by djh ");
    return s;
}

// The first step needs iid and the second djh, so whoever runs this order must supply both values
// under these names.
QList<Master::DeleteStep> OtherItemDeleteOrder() {
    return {Master::DeleteBy(QStringLiteral("x_qttxb"), QStringLiteral("iid")),
            Master::DeleteBy(QStringLiteral("x_qtdqb"), QStringLiteral("djh")).tolerate()};
}

QString CheckOtherItem(const OtherItem& item) {
    const auto refusal = Master::CheckRecord(OtherItemRecord(), textsOf(item));
    return refusal ? refusal->message : QString();
}

QString SaveOtherItem(const OtherItem& item) {
    QString number;
    // An iid of 0 selects the insert. Callers should go on with the returned number, as a new item
    // may get another one than item.djh.
    const auto refusal = item.iid == 0 ? Master::InsertRecord(OtherItemRecord(), textsOf(item), nullptr, &number)
                                       : Master::UpdateRecord(OtherItemRecord(), textsOf(item), item.iid, &number);
    if (refusal) throw InputError{refusal->message};
    return number;
}

void DeleteOtherItem(qint64 iid, const QString& djh) {
    Master::RunDeleteOrder(OtherItemDeleteOrder(), {{QStringLiteral("iid"), iid}, {QStringLiteral("djh"), djh}});
}

void OpenOtherItems(Query& q, const OtherItemFilter& f) {
    // The values go in the order of the plan's positions 0 to 3; swapping two would filter by the
    // wrong field.
    Search::Build(q, OtherItemSearch(), {f.plate, f.from, f.to, f.name});
    q.open();
}

namespace DueRows {
const Table& otherItem() {
    static const Table t{.table = QStringLiteral("x_qtdqb"), .dueColumn = QStringLiteral("dqrq"),
                         .onRewrite = OnRewrite::ResetAlways};
    return t;
}
}  // namespace DueRows
