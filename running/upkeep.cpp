/*
 * Saves and lists tyre changes and second-level maintenance records that arrive as texts by column
 * name. A tyre save fills a Costs::Tyre and leaves the rules and the insert to Costs::SaveTyre,
 * clearing the old rows first on an edit. A maintenance save checks and converts its own fields,
 * then gives Documents::SaveDocument a callback that inserts the row under the number it is
 * handed. Refusals leave as InputError, so callers must expect exceptions. The search plans are
 * plain data: a head, pieces tied to box indexes, and a tail.
 */
#include "running/upkeep.h"

#include "core/db/database.h"
#include "core/inputerror.h"
#include "core/ledger.h"
#include "core/numbering.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "costs/costlines.h"

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Blanks alone count as missing. The column travels with the message, so the catcher can tell
// which field was refused.
void require(const Master::Texts& t, const char* column, const char* message) {
    if (Master::TextOf(t, QString::fromLatin1(column)).trimmed().isEmpty()) throw InputError{text(message), QString::fromLatin1(column)};
}

}  // namespace

// ================================================================ tyres

namespace Tyres {

QString SaveChange(const Master::Texts& t, bool isEdit) {
    const auto of = [&t](const char* c) { return Master::TextOf(t, QString::fromLatin1(c)); };
    Costs::Tyre tyre;
    tyre.djh = of("djh").trimmed();
    tyre.cphm = of("cphm");
    tyre.drq = of("drq");
    tyre.xbh = of("xbh");
    tyre.ltmc = of("ltmc");
    tyre.ltxh = of("ltxh");
    tyre.jbh = of("jbh");
    tyre.je = of("je");
    tyre.bzsm = of("bzsm");
    Costs::Saved saved;
    // The per-trip tyre rules check and write the change; an edit first takes away what
    // its number had, in the same transaction, so a refusal leaves the old change.
    RunInTransaction([&] {
        if (isEdit) {
            // Without a number the deletes below have no record to aim at, so the edit stops
            // before touching a row.
            if (tyre.djh.isEmpty()) throw InputError{text("单据号不能为空！")};
            Ledger::remove(Ledger::Match::documentNo(tyre.djh));
            DeleteRows(QStringLiteral("cl_ltb"), {{QStringLiteral("djh"), tyre.djh}});
        }
        // The refusal comes back as a value; throwing it is what makes the transaction undo the
        // deletes above.
        if (auto refusal = Costs::SaveTyre(tyre, &saved)) throw InputError{refusal->message};
    });
    // Reached only when the transaction went through, so a refused save leaves the current fleet
    // alone.
    CurrentFleet = saved.fleet;
    return saved.number;
}

Search::Plan ListSearch() {
    Search::Plan s;
    s.head = QStringLiteral("select * from cl_ltb where 1=1 ");
    // The numbers are positions in the window's row of search boxes: 0 plate, 1 date from, 2 date
    // to, 3 fleet.
    s.pieces = {Search::PlatePiece(0, Search::Match::Contains), Search::DateFrom(1, QStringLiteral("drq")),
                Search::DateTo(2, QStringLiteral("drq")), Search::FleetPiece(3)};
    s.tail = QStringLiteral(" order by iid ");
    return s;
}

QList<Master::DeleteStep> DeleteOrder() {
    return {Master::DeleteBy(Ledger::kTable, QStringLiteral("djh")), Master::DeleteBy(QStringLiteral("cl_ltb"), QStringLiteral("djh"))};
}

}  // namespace Tyres

// ================================================================ second-level maintenance

namespace SecondMaintenance {

namespace {

// The texts of a record, stored as typed, with the field names of the length message.
const struct {
    const char* column;
    // Not unique: 一维日期 names ywrq1, ywrq2 and ywrq3 alike, so the column is what tells the fields
    // apart.
    const char* label;
} kTexts[] = {{"cphm", "车牌号"},    {"yyzh", "运营证号"},  {"fzrq", "发证日期"},  {"ywrq1", "一维日期"},
              {"ewrq1", "二维日期"}, {"dprq1", "等评日期"}, {"ywrq2", "一维日期"}, {"ewrq2", "二维日期"},
              {"dprq2", "等评日期"}, {"ywrq3", "一维日期"}, {"ewrq3", "二维日期"}, {"dprq3", "等评日期"},
              {"bzsm", "备注"}};

}  // namespace

QString Save(const Master::Texts& t, bool isEdit) {
    require(t, "cphm", "车牌号不能为空！");
    require(t, "dqrq", "二保到期日期不能为空！");
    QDateTime due;
    if (!Master::ParseDateTimeText(Master::TextOf(t, QStringLiteral("dqrq")).trimmed(), &due))
        throw InputError{text("到期日期格式不对！"), QStringLiteral("dqrq")};
    ColumnValues row;
    QList<FieldText> lengths;
    for (const auto& [c, label] : kTexts) {
        const QString column = QString::fromLatin1(c);
        QString value = Master::TextOf(t, column);
        if (column == QLatin1String("cphm")) value = value.trimmed();
        if (value.isNull()) value = QString(QLatin1String(""));   // an empty field stores an empty text
        row.append({column, value});
        lengths.append({column, text(label), value});
    }
    RequireTextsFit(QStringLiteral("cl_ebb"), lengths);
    // Relies on cphm being the first entry of kTexts; the loop has already trimmed it, so the
    // fleet lookup gets the same plate that is stored.
    const QString plate = row.first().second.toString();
    row.append({QStringLiteral("dqrq"), due});
    row.append({QStringLiteral("czy"), SessionUserCode});

    Documents::Save save;
    save.kind = DocKind::SecondMaintenance;
    save.number = Master::TextOf(t, QStringLiteral("djh")).trimmed();
    save.isEdit = isEdit;
    save.ownTables = {QStringLiteral("cl_ebb")};
    save.write = [&](const QString& number) {
        // Works on a copy, so row stays unchanged whatever number the callback receives.
        ColumnValues values = row;
        values.append({QStringLiteral("djh"), number});
        // Looked up from the plate at each save, so an edit that changes the vehicle also changes
        // the record's fleet.
        values.append({QStringLiteral("sscd"), Master::VehicleFleet(plate)});
        InsertRow(QStringLiteral("cl_ebb"), values);
    };
    return Documents::SaveDocument(save);
}

Search::Plan ListSearch() {
    Search::Plan s;
    s.head = QStringLiteral("select * from cl_ebb where 1=1 ");
    Search::Piece permit;
    permit.box = 1;
    permit.condition = QStringLiteral(" and yyzh= :yyzh ");
    permit.params = {QStringLiteral("yyzh")};
    permit.bind = Search::Bind::Text;
    Search::Piece remark;
    remark.box = 2;
    remark.condition = QStringLiteral(" and bzsm like :bzsm ");
    remark.params = {QStringLiteral("bzsm")};
    // FleetPiece takes no box index here, unlike in the tyre list, because this window has no
    // fleet box.
    s.pieces = {Search::PlatePiece(0), permit, remark, Search::FleetPiece()};
    s.tail = QStringLiteral(" order by cphm ");
    return s;
}

}  // namespace SecondMaintenance
