/*
 * Checks repair orders and writes them, their fees and their due dates to the main database, while
 * the lines of the open order wait in a local buffer. Line calls change that buffer; SaveOrder
 * copies it out under the order's number, together with the header, the fee in the ledger and the
 * maintenance due row. SavePickup later updates the plate's last order. Texts from the window are
 * converted before writing starts, and a refusal is thrown as InputError. The repair's ledger row
 * is tied to the order by number, the pick-up's by the header's iid.
 */
#include "running/repairs.h"

#include "core/duerows.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/ledger.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "masterdata/masterrules.h"
#include "running/running_rules_module.h"

namespace Repairs {

namespace {

const QString kHeaders = QStringLiteral("cl_wbjlb");
const QString kLines = QStringLiteral("cl_wbpjb");

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Each check names the column of its field, so the window can put the focus there.
void require(const QString& value, const char* message, const char* column) {
    if (value.trimmed().isEmpty()) throw InputError{text(message), QString::fromLatin1(column)};
}

// A typed number: empty reads as 0; a text that does not read is refused.
double number(const QString& typed, const char* label, const char* column) {
    double v = 0;
    if (!Master::ParseNumberText(typed.trimmed(), &v))
        throw InputError{text(label) + QStringLiteral("格式不对！"), QString::fromLatin1(column)};
    RequireInRange(v, text(label), QString::fromLatin1(column));
    return v;
}

QDateTime date(const QString& typed, const char* label, const char* column) {
    QDateTime v;
    if (!Master::ParseDateTimeText(typed.trimmed(), &v))
        throw InputError{text(label) + QStringLiteral("格式不对！"), QString::fromLatin1(column)};
    return v;
}

bool given(const QString& s) { return !s.trimmed().isEmpty(); }

// ---------------------------------------------------------------- lines

// The checked values of a line (without plate, date and number).
ColumnValues lineValues(const QString& plate, const LineTexts& l) {
    // An empty plate is accepted here, since SaveOrder asks for it. A refusal is thrown before
    // anything is written, so it leaves the buffer as it was; empty amounts pass and are stored as
    // 0.
    require(l.wxxm, "维修项目不能为空！", "wxxm");
    require(l.pjmc, "配件名称不能为空！", "Pjmc");
    RequireTextsFit(kLines, {{QStringLiteral("cphm"), text("车牌号"), plate},
                             {QStringLiteral("wxxm"), text("维修项目"), l.wxxm},
                             {QStringLiteral("pjbm"), text("配件编码"), l.pjbm},
                             {QStringLiteral("Pjmc"), text("配件名称"), l.pjmc},
                             {QStringLiteral("Xhgg"), text("型号规格"), l.xhgg},
                             {QStringLiteral("dw"), text("单位"), l.dw}});
    return {{QStringLiteral("cphm"), plate},
            {QStringLiteral("wxxm"), l.wxxm},
            {QStringLiteral("pjbm"), l.pjbm},
            {QStringLiteral("Pjmc"), l.pjmc},
            {QStringLiteral("Xhgg"), l.xhgg},
            {QStringLiteral("dw"), l.dw},
            {QStringLiteral("Dj"), number(l.amounts.dj, "单价", "Dj")},
            {QStringLiteral("Sl"), number(l.amounts.sl, "数量", "Sl")},
            {QStringLiteral("Clf"), number(l.amounts.clf, "材料费", "Clf")},
            {QStringLiteral("Gsf"), number(l.amounts.gsf, "工时费", "Gsf")},
            {QStringLiteral("Hjje"), number(l.amounts.hjje, "小计金额", "Hjje")}};
}

// ---------------------------------------------------------------- orders

// The header as it is written: every field checked and converted.
struct Header {
    QString cphm, xlcmc, bz, jsr;
    QDateTime drq;
    double wbfy = 0, wblc = 0, xcwblc = 0;
    QDateTime xcbyrq;   // invalid: none given
};

// The plate is trimmed because it is compared with stored plates later, in lastOrderOf and in the
// vehicle update. 维保里程 must be converted before 下次保养里程, which falls back on it.
Header convert(const Order& o) {
    Header h;
    h.cphm = o.cphm.trimmed();
    h.xlcmc = o.xlcmc;
    h.bz = o.bz;
    h.jsr = o.jsr;
    h.drq = date(o.drq, "登记日期", "drq");
    h.wbfy = number(o.wbfy, "维保总费用", "wbfy");
    h.wblc = number(o.wblc, "维保里程", "wblc");
    // 下次保养里程 left empty takes 维保里程.
    h.xcwblc = given(o.xcwblc) ? number(o.xcwblc, "下次保养里程", "xcwblc") : h.wblc;
    if (given(o.xcbyrq)) h.xcbyrq = date(o.xcbyrq, "下次保养日期", "xcbyrq");
    RequireTextsFit(kHeaders, {{QStringLiteral("Cphm"), text("车牌号"), h.cphm},
                               {QStringLiteral("Xlcmc"), text("维保类别"), h.xlcmc},
                               {QStringLiteral("bz"), text("备注"), h.bz},
                               {QStringLiteral("Jsr"), text("经手人"), h.jsr}});
    return h;
}

// A QVariant that has the QDateTime type but no value is bound as SQL NULL, so a missing date is
// stored as none instead of as an invalid one.
QVariant dateOrNull(const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime)); }

// The maintenance due row of an order: its number, the next date, the header's values.
void insertDueRow(const Header& h, const QString& number, const QString& fleet) {
    DueRows::insert(DueRows::maintenance(),
                    {number, h.xcbyrq.date(),
                     {{QStringLiteral("riid"), 0},
                      {QStringLiteral("cphm"), h.cphm},
                      {QStringLiteral("byrq"), h.drq},
                      {QStringLiteral("bylb"), h.xlcmc},
                      {QStringLiteral("wbje"), h.wbfy},
                      {QStringLiteral("xlc"), h.wblc},
                      {QStringLiteral("bylc"), h.wblc},
                      {QStringLiteral("Xcbylc"), h.xcwblc},
                      {QStringLiteral("Bz"), h.bz},
                      {QStringLiteral("Jsr"), QString(QLatin1String(""))},
                      {QStringLiteral("sscd"), fleet}}});
}

// The lines get the number passed in, not the one they carry in the buffer, because the save may
// have settled on another. djrq keeps the day the line was entered. iid is left to the identity
// column, so stored lines are numbered independently of the buffered ones.
void copyLines(const QList<Documents::Line>& lines, const QString& number) {
    for (const Documents::Line& l : lines) {
        ColumnValues v{{QStringLiteral("riid"), 0}};
        for (const char* c : {"cphm", "wxxm", "pjbm", "Pjmc", "Xhgg", "dw"})
            v.append({QString::fromLatin1(c), l.text(QString::fromLatin1(c))});
        for (const char* c : {"Dj", "Sl", "Clf", "Gsf", "Hjje"})
            v.append({QString::fromLatin1(c), l.number(QString::fromLatin1(c))});
        v.append({QStringLiteral("djrq"), l.value(QStringLiteral("djrq"))});
        v.append({QStringLiteral("djh"), number});
        InsertRow(kLines, v);
    }
}

// The plate's last order (highest iid): its iid and number; iid 0 when it has none.
std::pair<qint64, QString> lastOrderOf(const QString& plate) {
    // iid grows with each insert, so the first row in descending order is the newest: of 7 and 12
    // it is 12. SaveOrder replaces the header row, so an older order saved again gets a fresh iid
    // and becomes the last one.
    Query q;
    q.sql(QStringLiteral("select iid, djh from cl_wbjlb where Cphm= :cphm order by iid desc"))
        .bind(QStringLiteral("cphm"), plate)
        .open();
    if (q.isEmpty()) return {0, QString()};
    return {q.integer(QStringLiteral("iid")), q.str(QStringLiteral("djh"))};
}

Order withDefaults(Order o) {
    if (!given(o.wbfy)) o.wbfy = QStringLiteral("0");
    if (!given(o.wblc)) o.wblc = QStringLiteral("0");
    if (!given(o.xcwblc)) o.xcwblc = o.wblc;
    return o;
}

}  // namespace

// Built on the first call and shared by all callers, so there is one open order at a time. djh is
// not in this column list: AddLine writes it and stamp changes it.
const Documents::LineBuffer& LineBuffer() {
    using Documents::LineColumn;
    static const Documents::LineBuffer buffer(
        kLines, {{QStringLiteral("riid"), LineColumn::Number}, {QStringLiteral("cphm")},
                 {QStringLiteral("wxxm")}, {QStringLiteral("pjbm")}, {QStringLiteral("Pjmc")},
                 {QStringLiteral("Xhgg")}, {QStringLiteral("dw")}, {QStringLiteral("Dj"), LineColumn::Number},
                 {QStringLiteral("Sl"), LineColumn::Number}, {QStringLiteral("Clf"), LineColumn::Number},
                 {QStringLiteral("Gsf"), LineColumn::Number}, {QStringLiteral("Hjje"), LineColumn::Number},
                 {QStringLiteral("djrq")}});
    return buffer;
}

// ---------------------------------------------------------------- line arithmetic

void Recompute(Amounts& a, Changed field) {
    // Unlike number, read refuses an empty text, so a field not filled yet stops the calculation
    // instead of counting as 0.
    const auto read = [](const QString& s, double* v) { return given(s) && Master::ParseNumberText(s.trimmed(), v); };
    double x = 0, y = 0;
    switch (field) {
    case Changed::Price:
    case Changed::Quantity:
        // With dj 12.5, sl 4 and an empty gsf, clf becomes 50; the second call sets gsf to 0 and,
        // falling through, hjje to 50. If either factor is missing or unreadable, clf and hjje
        // keep their texts.
        if (!read(a.dj, &x) || !read(a.sl, &y)) return;
        a.clf = Fmt::number(x * y);
        Recompute(a, Changed::Material);
        return;
    case Changed::Material:
        if (!given(a.clf)) return;
        if (!given(a.gsf)) a.gsf = QStringLiteral("0");
        [[fallthrough]];
    case Changed::Labour:
        if (read(a.clf, &x) && read(a.gsf, &y)) a.hjje = Fmt::number(x + y);
        return;
    }
}

// ---------------------------------------------------------------- lines of the open order

qint64 AddLine(const QString& plate, const QString& number, const LineTexts& line) {
    ColumnValues v = lineValues(plate.trimmed(), line);
    v.prepend({QStringLiteral("riid"), 0});
    // The day of entry, not the order's 登记日期. PartsStatisticsSearch filters by this column.
    v.append({QStringLiteral("djrq"), QDate::currentDate().startOfDay()});
    v.append({QStringLiteral("djh"), number});
    return InsertRow(LineBuffer().table(), v, LineBuffer().connection());
}

// Replaces plate, texts and amounts. The row keeps its djrq and djh, as lineValues does not supply
// them.
void UpdateLine(qint64 iid, const QString& plate, const LineTexts& line) {
    LineBuffer().update(iid, lineValues(plate.trimmed(), line));
}

void RemoveLine(qint64 iid) { LineBuffer().remove(iid); }

double LinesTotal() { return LineBuffer().total(QStringLiteral("Hjje")); }

bool HasLines() {
    Query q(LineBuffer().connection());
    q.sql(QStringLiteral("select count(*) as expr1000 from ") + LineBuffer().table()).open();
    return q.integer(QStringLiteral("expr1000")) > 0;
}

void OpenOrder(const QString& number) { LineBuffer().load(kLines, number); }

// ---------------------------------------------------------------- orders

QString SaveOrder(const Order& typed, bool isEdit) {
    // The result is the number the order was stored under, or an empty text if the buffer has no
    // lines. The presence checks come before that test, so an incomplete header is reported even
    // for an order without lines.
    require(typed.cphm, "车牌号不能为空！", "Cphm");
    require(typed.djh, "自动编号不能为空！", "djh");
    require(typed.drq, "取车日期不能为空！", "drq");
    const QList<Documents::Line> lines = LineBuffer().lines();
    if (lines.isEmpty()) return {};
    const Header h = convert(withDefaults(typed));
    for (const Documents::Line& l : lines)
        RequireTextsFit(kLines, {{QStringLiteral("cphm"), text("车牌号"), l.text(QStringLiteral("cphm"))}});

    QString fleet;
    Documents::Save save;
    save.kind = DocKind::Repair;
    save.number = typed.djh.trimmed();
    save.isEdit = isEdit;
    save.ownTables = {kLines, DueRows::maintenance().table};
    // SaveDocument passes in the number to use, which may differ from typed.djh, so the callback
    // works with its parameter throughout. It deletes the header and the fee row itself; the
    // tables of lines and due rows are named in ownTables.
    save.write = [&](const QString& number) {
        // The header is written again; what a pick-up stored in it stays.
        Query old;
        // Read before the header row is deleted, because the pick-up values and the old iid are
        // needed further down.
        old.sql(QStringLiteral("select iid, wxlb, qcrq, qcbz from cl_wbjlb where djh= :djh"))
            .bind(QStringLiteral("djh"), number)
            .open();
        ColumnValues pickup;
        if (!old.isEmpty())
            for (const char* c : {"wxlb", "qcrq", "qcbz"})
                pickup.append({QString::fromLatin1(c), old.value(QString::fromLatin1(c))});
        DeleteRows(kHeaders, {{QStringLiteral("djh"), number}});
        // The fee row of the previous save goes, otherwise a rewrite would count the repair twice.
        Ledger::remove(Ledger::Match::documentNo(number, kRepairFee));

        copyLines(lines, number);
        fleet = Master::VehicleFleet(h.cphm);
        ColumnValues header{{QStringLiteral("Cphm"), h.cphm},
                            {QStringLiteral("Sflxby"), text("是")},
                            {QStringLiteral("Xlcmc"), h.xlcmc},
                            {QStringLiteral("Sxrq"), dateOrNull({})},
                            {QStringLiteral("Jsr"), h.jsr},
                            {QStringLiteral("Yjqcrq"), dateOrNull({})},
                            {QStringLiteral("Sxyy"), QString(QLatin1String(""))},
                            {QStringLiteral("bz"), h.bz},
                            {QStringLiteral("sscd"), fleet},
                            {QStringLiteral("wbfy"), h.wbfy},
                            {QStringLiteral("wblc"), h.wblc},
                            {QStringLiteral("xcwblc"), h.xcwblc},
                            {QStringLiteral("xcbyrq"), dateOrNull(h.xcbyrq)},
                            {QStringLiteral("djh"), number},
                            {QStringLiteral("drq"), h.drq}};
        // The new row has a new iid. If the old header was 15 and this one is 42, the pick-up row
        // in the ledger moves from riid 15 to 42; without that, SavePickup and DeleteOrder would
        // no longer find it.
        const qint64 headerIid = InsertRow(kHeaders, header + pickup);
        // So does the pick-up's ledger row, which hangs on the header's row.
        if (!old.isEmpty())
            UpdateRows(Ledger::kTable, {{QStringLiteral("riid"), headerIid}},
                       {{QStringLiteral("riid"), old.integer(QStringLiteral("iid"))}, {QStringLiteral("Fylb"), kPickupFee}});
        if (h.wbfy != 0)
            Ledger::insert(Ledger::Row::expense(kRepairFee, h.cphm, h.drq, h.wbfy, h.jsr, fleet, number));
        if (h.xcbyrq.isValid()) insertDueRow(h, number, fleet);
    };
    const QString saved = Documents::SaveDocument(save);
    // Set after the save, so a failed one leaves the current fleet alone.
    CurrentFleet = fleet;
    // If another number was assigned, the buffered lines are marked with it to stay in step with
    // the stored order.
    if (saved != save.number) LineBuffer().stamp(saved);
    return saved;
}

void DeleteOrder(const QString& number) {
    RunInTransaction([&] {
        // Pick-up rows carry no number and are found through the header's iid, so they have to go
        // before the headers do. The repair fee row does carry it and falls with the loop over the
        // tables.
        Query headers;
        headers.sql(QStringLiteral("select iid from cl_wbjlb where djh= :djh")).bind(QStringLiteral("djh"), number).open();
        for (headers.first(); !headers.eof(); headers.next())
            Ledger::remove(Ledger::Match::record(headers.integer(QStringLiteral("iid")), kPickupFee));
        for (const QString& table : {kHeaders, kLines, Ledger::kTable, DueRows::maintenance().table})
            DeleteRows(table, {{QStringLiteral("djh"), number}});
    });
    // Comes after the transaction, so the lines are still there if the deletion throws.
    LineBuffer().clear();
}

// Writes nothing, so the window can ask about a total of 0 before it calls SavePickup. Unlike
// SaveOrder it insists on 维保类别, which becomes the wxlb of the pick-up.
bool CheckPickup(const Order& typed) {
    require(typed.cphm, "车牌号不能为空！", "Cphm");
    require(typed.xlcmc, "维保类别不能为空！", "Xlcmc");
    require(typed.drq, "取车日期不能为空！", "drq");
    const Header h = convert(withDefaults(typed));
    if (lastOrderOf(h.cphm).first == 0)
        throw InputError{text("该车还没有保存过维修单，请先点“整张维修单保存”，取车信息未保存！")};
    return h.wbfy == 0;
}

void SavePickup(const Order& typed) {
    CheckPickup(typed);
    const Header h = convert(withDefaults(typed));
    QString fleet;
    RunInTransaction([&] {
        // Looked up again inside the transaction, because the order may have been deleted or
        // replaced since the check.
        const auto [iid, number] = lastOrderOf(h.cphm);
        if (iid == 0) throw InputError{text("该车还没有保存过维修单，请先点“整张维修单保存”，取车信息未保存！")};
        fleet = Master::VehicleFleet(h.cphm);
        // 维保类别, 登记日期 and 备注 go into the pick-up columns wxlb, qcrq and qcbz, so the order's own
        // Xlcmc, drq and bz stay. Fee, mileages and next date overwrite the order's values.
        UpdateRows(kHeaders,
                   {{QStringLiteral("wxlb"), h.xlcmc},
                    {QStringLiteral("qcrq"), h.drq},
                    {QStringLiteral("wbfy"), h.wbfy},
                    {QStringLiteral("wblc"), h.wblc},
                    {QStringLiteral("qcbz"), h.bz},
                    {QStringLiteral("xcwblc"), h.xcwblc},
                    {QStringLiteral("xcbyrq"), dateOrNull(h.xcbyrq)}},
                   {{QStringLiteral("iid"), iid}});
        ColumnValues vehicle{{QStringLiteral("Dqzt"), kAvailable}};
        // A mileage left empty arrives as 0 and must not overwrite the one kept for the vehicle.
        if (h.wblc != 0) vehicle.append({QStringLiteral("sclc"), h.wblc});
        UpdateRows(QStringLiteral("cl_cldab"), vehicle, {{QStringLiteral("Cphm"), h.cphm}});
        // The pick-up's cost row hangs on the order's row. The order's own row "维保修理费"
        // counts the repair already, so this one carries no number and no direction and no
        // statistic counts it twice. A total of 0 leaves none. (Rows an earlier version
        // wrote with the order's number go too.)
        Ledger::remove(Ledger::Match::record(iid, kPickupFee));
        Ledger::remove(Ledger::Match::documentNo(number, kPickupFee));
        if (h.wbfy != 0) {
            Ledger::Row row = Ledger::Row::expense(kPickupFee, h.cphm, h.drq, h.wbfy, h.jsr, fleet, QString());
            row.riid = iid;
            row.counted = false;
            Ledger::insert(row);
        }
        // The order's earlier due row goes first, so a repeated pick-up does not leave two.
        if (h.xcbyrq.isValid()) {
            DueRows::remove(DueRows::maintenance(), number);
            insertDueRow(h, number, fleet);
        }
    });
    CurrentFleet = fleet;
}

// ---------------------------------------------------------------- lists

Search::Plan OrderSearch() {
    Search::Plan s;
    // The condition 1=1 lets the pieces be appended as further and-conditions, whichever of them
    // are used. The numbers are the positions of the input boxes, so the window must supply its
    // boxes in this sequence.
    s.head = QStringLiteral("select * from cl_wbjlb where 1=1 ");
    s.pieces = {Search::PlatePiece(0, Search::Match::Prefix, QStringLiteral("Cphm")),
                Search::DateFrom(1, QStringLiteral("drq")), Search::DateTo(2, QStringLiteral("drq")),
                Search::FleetPiece()};
    s.tail = QStringLiteral(" order by iid ");
    return s;
}

void OpenOrderLines(Query& q, const QString& number) {
    q.sql(QStringLiteral("select * from cl_wbpjb where djh= :djh order by iid")).bind(QStringLiteral("djh"), number).open();
}

Search::Plan PartsStatisticsSearch() {
    // Gives one result row per plate, part code, name and specification: lines with Sl 2 and 3
    // become 5, while a differing name starts a row of its own.
    Search::Plan s;
    s.head = QStringLiteral("select cphm, pjbm, Pjmc as pjmc, Xhgg as xhgg, sum(Sl) as sl, sum(Hjje) as hjje "
                            "from cl_wbpjb where 1=1 ");
    Search::Piece part;
    part.box = 1;
    part.condition = QStringLiteral(" and Pjmc like :pjmc ");
    part.params = {QStringLiteral("pjmc")};
    // The lines carry no fleet: the order's header does.
    Search::Piece fleet;
    fleet.box = -1;
    // A subquery instead of a join, so a line is summed once however many headers match.
    fleet.condition = QStringLiteral(" and djh in (select djh from cl_wbjlb where sscd= :sscd) ");
    fleet.params = {QStringLiteral("sscd")};
    fleet.bind = Search::Bind::Fleet;
    s.pieces = {Search::PlatePiece(0), part, Search::DateFrom(2, QStringLiteral("djrq")),
                Search::DateTo(3, QStringLiteral("djrq")), fleet};
    s.tail = QStringLiteral(" group by cphm, pjbm, Pjmc, Xhgg order by cphm ");
    return s;
}

}  // namespace Repairs
