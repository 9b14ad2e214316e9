/*
 * Checks, saves, deletes and searches the fees of affiliated vehicles, and keeps the list of
 * project names. SaveFee tests the typed texts against feeRecord, turns them into bound values and
 * only then writes: an edit updates by the fee's existing number, an add gets its number from
 * SaveWithDocumentNo. That number, djh, ties the fee to its ledger and due rows, so it must be the
 * same in all three tables. Refusals come back as values and std::nullopt means success. A
 * successful fee save also sets the shared CurrentFleet.
 */
#include "running/affiliation.h"

#include "core/duerows.h"
#include "core/ledger.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "running/running_rules_module.h"

namespace Affiliation {

using Master::Check;
using Master::Kind;

namespace {

// The column name is read as Latin-1 and the message as UTF-8, so the names passed here must stay
// plain ASCII while the messages may be Chinese.
Check required(const char* column, const char* message) {
    return {Check::Required, QString::fromLatin1(column), QString::fromUtf8(message)};
}

// Every column of the fee as the dialog types it, in the order its checks run.
Master::RecordSpec feeRecord() {
    Master::RecordSpec r;
    r.table = QStringLiteral("cl_gkglb");
    // SaveFee loops over this list to build its bound values, so a column left out here would come
    // back from the lookup there as an empty value.
    r.columns = {{QStringLiteral("cphm"), Kind::Text, QStringLiteral("车牌号")},
                 {QStringLiteral("czxm"), Kind::Text, QStringLiteral("车主姓名")},
                 {QStringLiteral("sfzh"), Kind::Text, QStringLiteral("身份证号")},
                 {QStringLiteral("sscd"), Kind::Text, QStringLiteral("所属车队")},
                 {QStringLiteral("drq"), Kind::DateTime, QStringLiteral("办理日期")},
                 {QStringLiteral("dqrq"), Kind::DateTime, QStringLiteral("下次到期日期")},
                 {QStringLiteral("je"), Kind::Number, QStringLiteral("办理金额")},
                 {QStringLiteral("xmmc"), Kind::Text, QStringLiteral("办理项目名称")},
                 {QStringLiteral("sfsr"), Kind::Text, QStringLiteral("是否收入")},
                 {QStringLiteral("bzsm"), Kind::Text, QStringLiteral("备注说明")}};
    // The required checks stand before the format checks, so an empty date is reported as missing
    // and not as malformed. 办理金额 has a format check only, which lets it stay empty and be saved as
    // 0.
    r.checks = {required("cphm", "车牌号，不能为空！"),
                required("drq", "办理日期不能为空"),
                required("dqrq", "下次到期日期不能为空"),
                required("sfsr", "是否收入不能为空"),
                required("xmmc", "办理项目名称不能为空！"),
                {Check::DateTime, QStringLiteral("drq"), QStringLiteral("办理日期格式不对！")},
                {Check::DateTime, QStringLiteral("dqrq"), QStringLiteral("下次到期日期格式不对！")},
                {Check::Number, QStringLiteral("je"), QStringLiteral("办理金额格式不对！")}};
    return r;
}

// Carries a refusal out of a transaction lambda: throwing it leaves RunInTransaction by an
// exception, and SaveFee turns it back into a return value.
struct Refused {
    Refusal refusal;
};

}  // namespace

// The year is added before the day is taken off, and the order matters: 2023-03-01 becomes
// 2024-03-01 and then 2024-02-29, while the other order would give 2024-02-28. 2024-02-29 becomes
// 2025-02-28 and then 2025-02-27. An invalid date stays invalid.
QDate NextDueDate(const QDate& handled) {
    // QDate::addYears keeps the day, or takes the month's last day when it has no such day.
    return handled.addYears(1).addDays(-1);
}

// Both refusals by the checks return before anything is written. Only Refused is caught further
// down; other exceptions from the database calls reach the caller.
std::optional<Refusal> SaveFee(const Fee& f, bool edit, QString* savedNo) {
    const Master::RecordSpec record = feeRecord();
    const Master::Texts texts{{QStringLiteral("cphm"), f.cphm}, {QStringLiteral("czxm"), f.czxm},
                              {QStringLiteral("sfzh"), f.sfzh}, {QStringLiteral("sscd"), f.sscd},
                              {QStringLiteral("drq"), f.drq},   {QStringLiteral("dqrq"), f.dqrq},
                              {QStringLiteral("je"), f.je},     {QStringLiteral("xmmc"), f.xmmc.trimmed()},
                              {QStringLiteral("sfsr"), f.sfsr}, {QStringLiteral("bzsm"), f.bzsm}};
    if (auto r = Master::CheckRecord(record, texts)) return r;
    // The ledger code below tests only for kExpense and books everything else as income, so other
    // values have to be stopped here.
    if (f.sfsr != kIncome && f.sfsr != kExpense)
        return Refusal{QStringLiteral("是否收入只能是“收入”或“支出”！"), QStringLiteral("sfsr")};
    QHash<QString, QVariant> v;
    for (const Master::Column& c : record.columns)
        v.insert(c.name, Master::BindValue(c, Master::TextOf(Master::TrimmedKeys(record, texts), c.name)));
    const QString plate = v.value(QStringLiteral("cphm")).toString();
    const QDateTime handled = v.value(QStringLiteral("drq")).toDateTime();
    const QDate due = v.value(QStringLiteral("dqrq")).toDateTime().date();
    const double amount = v.value(QStringLiteral("je")).toDouble();
    const QString project = v.value(QStringLiteral("xmmc")).toString();

    // The columns an edit rewrites (fleet, operator and mobile stay as first saved).
    const ColumnValues edited{{QStringLiteral("cphm"), plate},
                              {QStringLiteral("czxm"), f.czxm},
                              {QStringLiteral("sfzh"), f.sfzh},
                              {QStringLiteral("drq"), handled},
                              {QStringLiteral("dqrq"), v.value(QStringLiteral("dqrq"))},
                              {QStringLiteral("je"), amount},
                              {QStringLiteral("bzsm"), f.bzsm},
                              {QStringLiteral("xmmc"), project},
                              {QStringLiteral("sfsr"), f.sfsr}};
    // The key stays empty until the number is known: the edit fills in f.djh, the add fills in the
    // number it is given. The fleet is left out because only a new due row receives it.
    DueRows::Row dueRow{QString(), due,
                        {{QStringLiteral("cphm"), plate},
                         {QStringLiteral("czxm"), f.czxm},
                         {QStringLiteral("sfzh"), f.sfzh},
                         {QStringLiteral("drq"), handled},
                         {QStringLiteral("xmmc"), project},
                         {QStringLiteral("je"), amount},
                         {QStringLiteral("bz"), f.bzsm}}};
    // This is the fleet looked up by plate and serves CurrentFleet only. The fleet stored with a
    // new fee is f.sscd, which can be empty for a typed plate.
    const QString fleet = Master::VehicleFleet(plate);

    if (edit) {
        try {
            RunInTransaction([&] {
                // The fee row is updated first, so its row count shows whether the fee still
                // exists before the ledger and due rows are touched.
                if (UpdateRows(QStringLiteral("cl_gkglb"), edited, {{QStringLiteral("djh"), f.djh}}) == 0)
                    throw Refused{{QStringLiteral("该记录已被删除，无法修改！"), QString()}};
                UpdateRows(Ledger::kTable,
                           {{QStringLiteral("Cphm"), plate},
                            {QStringLiteral("Fsrq"), handled},
                            {QStringLiteral("Fylb"), project},
                            {QStringLiteral("Je"), amount},
                            {QStringLiteral("Jsrxm"), QString()},
                            {QStringLiteral("srbz"), f.sfsr == kExpense ? kExpense : kIncome}},
                           {{QStringLiteral("djh"), f.djh}});
                dueRow.key = f.djh;
                DueRows::rewrite(DueRows::affiliation(), dueRow);
            });
        } catch (const Refused& r) {
            return r.refusal;
        }
        // Set after the transaction has ended, so a refused or failed edit leaves CurrentFleet as
        // it was.
        CurrentFleet = fleet;
        if (savedNo) *savedNo = f.djh;
        return std::nullopt;
    }

    const QString sscd = f.sscd;
    // The lambda must use the number it is handed, not f.djh: the number finally saved is the one
    // SaveWithDocumentNo returns, and f.djh is only passed in.
    const QString number = SaveWithDocumentNo(
        DocKind::Affiliation,
        [&](const QString& no) {
            ColumnValues row = edited;
            // These four columns are written on adding only. They are appended to a copy, so the
            // shared list `edited` keeps just what an edit may change.
            row.append({QStringLiteral("sjhm"), QString()});
            row.append({QStringLiteral("czy"), SessionUserName});
            row.append({QStringLiteral("sscd"), sscd});
            row.append({QStringLiteral("djh"), no});
            InsertRow(QStringLiteral("cl_gkglb"), row);
            Ledger::Row l = f.sfsr == kExpense
                                ? Ledger::Row::expense(project, plate, handled, amount, QString(), sscd, no)
                                : Ledger::Row::income(project, plate, handled, amount, QString(), sscd, no);
            Ledger::insert(l);
            // Copied for the same reason: each run of the lambda starts from the unchanged dueRow
            // and appends the fleet once.
            DueRows::Row d = dueRow;
            d.key = no;
            d.columns.append({QStringLiteral("sscd"), sscd});
            DueRows::insert(DueRows::affiliation(), d);
        },
        f.djh);
    CurrentFleet = fleet;
    if (savedNo) *savedNo = number;
    return std::nullopt;
}

// The caller knows only the row's iid, while the ledger and due rows hang on djh, so the number is
// read before the fee row goes. If the fee no longer exists, the lambda returns and nothing is
// deleted.
void DeleteFee(qint64 iid) {
    RunInTransaction([&] {
        Query q;
        q.sql(QStringLiteral("select djh from cl_gkglb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
        if (q.isEmpty()) return;
        const QString djh = q.str(QStringLiteral("djh"));
        // Rows of an empty number belong to no fee.
        if (!djh.isEmpty()) {
            Ledger::remove(Ledger::Match::documentNo(djh));
            DueRows::remove(DueRows::affiliation(), djh);
        }
        DeleteRows(QStringLiteral("cl_gkglb"), {{QStringLiteral("iid"), iid}});
    });
}

// The name is trimmed for the check, the delete and the insert alike, so a name of blanks only
// counts as empty and surrounding blanks do not create a second entry.
std::optional<Refusal> SaveProjectName(const QString& name) {
    Master::RecordSpec record;
    record.table = QStringLiteral("cl_gkxmmcb");
    record.columns = {{QStringLiteral("xmmc"), Kind::Text, QStringLiteral("挂靠项目名称")}};
    record.checks = {required("xmmc", "挂靠项目名称不能为空！")};
    const Master::Texts texts{{QStringLiteral("xmmc"), name.trimmed()}};
    if (auto r = Master::CheckRecord(record, texts)) return r;
    RunInTransaction([&] {
        // Taken before the delete, so that two users saving the same name at once cannot both
        // delete first and then both insert.
        Database::holdLock(kMainDb, QStringLiteral("insert:cl_gkxmmcb"));
        // Deleting before inserting keeps the name unique without a lookup: an existing row is
        // replaced, and for a new name the delete matches nothing.
        DeleteRows(QStringLiteral("cl_gkxmmcb"), {{QStringLiteral("xmmc"), name.trimmed()}});
        InsertRow(QStringLiteral("cl_gkxmmcb"), {{QStringLiteral("xmmc"), name.trimmed()}});
    });
    return std::nullopt;
}

// Touches the list of names only; fees store the project name as text in their own row.
void DeleteProjectName(qint64 iid) { Master::DeleteRow(QStringLiteral("cl_gkxmmcb"), iid); }

QStringList ProjectNames() {
    Query q;
    q.sql(QStringLiteral("select xmmc from cl_gkxmmcb order by xmmc ")).open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(QStringLiteral("xmmc"));
    return out;
}

// The numbers given to the pieces are positions in the window's search boxes: 0 plate, 1 and 2
// dates, 3 owner, 4 fleet, 5 order. Moving a box in the window means changing them here too.
Search::Plan FeeSearch() {
    Search::Plan s;
    // The condition that is always true lets each piece begin with " and ", whichever boxes are
    // filled.
    s.head = QStringLiteral("select * from cl_gkglb where 1=1 ");
    Search::Piece owner;
    owner.box = 3;
    owner.condition = QStringLiteral(" and czxm like :czxm ");
    owner.params = {QStringLiteral("czxm")};
    s.pieces = {Search::PlatePiece(0, Search::Match::Contains), Search::DateFrom(1, QStringLiteral("drq")),
                Search::DateTo(2, QStringLiteral("drq")), owner, Search::FleetPiece(4)};
    s.extra = [](Query& q, const QStringList& boxes) {
        // The captions are compared literally, so they must match the radio captions of the
        // window. 按输入顺序, or a missing sixth box, falls through to the order by number.
        const QString order = boxes.value(5);
        q.add(order == QStringLiteral("按车牌号") ? QStringLiteral(" order by cphm ")
              : order == QStringLiteral("按日期") ? QStringLiteral(" order by drq ")
                                                  : QStringLiteral(" order by djh "));
    };
    return s;
}

}  // namespace Affiliation
