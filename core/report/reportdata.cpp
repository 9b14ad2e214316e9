/*
 * Loads the print work tables into memory as data sets linked master to detail, and writes the
 * customer, order and item rows that some of them read. A print calls PrintBuffer::start, then
 * addOrder and addItem; ReportDataSets::read then runs the fixed statement of each wanted set and
 * of its masters. ReportData::add indexes each set as it is stored, so that rowsFor can return the
 * detail rows of a master row without another query.
 */
#include "core/report/reportdata.h"

#include "core/query.h"
#include "core/session.h"

#include <QSqlRecord>

#include <functional>
#include <numeric>

namespace {

// A readable data set and its link: detailKey is a column of this set, masterKey the column of the
// master it must equal. Top-level sets hold empty strings there, not null pointers, because read()
// looks at the first character of master.
struct Known {
    const char* name;
    const char* table;
    const char* select;
    const char* master;
    const char* detailKey;
    const char* masterKey;
};

// Fixed statements: no text of a template ever reaches the SQL.
const Known kKnown[] = {
    {"qkhdb_s", "tb_khb", "select * from tb_khb order by iid", "", "", ""},
    {"qdddb_s", "tb_mxb", "select * from tb_mxb order by iid", "qkhdb_s", "zdjh", "zdjh"},
    {"CustomersDS", "customer", "select * from customer order by company, iid", "", "", ""},
    {"OrdersDS", "orders", "select * from orders order by iid", "CustomersDS", "CustNo", "custno"},
    {"ItemsDS", "items", "select * from items order by orderno, ixh, iid", "OrdersDS", "orderno", "orderno"},
    {"qkdst_s", "x_ccdyb", "select * from x_ccdyb order by iid", "", "", ""},
};

const Known* known(const QString& name) {
    for (const Known& k : kKnown)
        if (name == QLatin1String(k.name)) return &k;
    return nullptr;
}

// Both sides of a link become text here, so an integer 12 matches a stored "12". A null key and an
// empty text give the same key and fall into one group.
QString keyText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

// Field names compare without case. Until buildIndex() has run, the names are scanned one by one;
// afterwards the lower-case index answers. An unknown field gives -1.
int ReportDataSet::fieldIndex(const QString& field) const {
    if (m_fieldIndex.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    return m_fieldIndex.value(field.toLower(), -1);
}

// Groups the rows of a detail set by key, keeping row order within a group. Keys A, A, B, A give
// group 0 (A) with rows 0, 1, 3 and group 1 (B) with row 2. Everything is cleared first, so it can
// run again after fields, rows or links change. The field index must be filled before the detail
// key is looked up through it.
void ReportDataSet::buildIndex() {
    m_fieldIndex.clear();
    for (int i = 0; i < fields.size(); ++i) m_fieldIndex.insert(fields[i].toLower(), i);
    m_byKey.clear();
    m_groups.clear();
    m_all.clear();
    if (master.isEmpty()) {   // the rows of a detail data set are only ever asked for by master row
        m_all.resize(rows.rowCount());
        std::iota(m_all.begin(), m_all.end(), 0);
        return;
    }
    const int k = fieldIndex(detailKey);
    // Without the detail column no group exists, and every master row gets an empty list.
    if (k < 0) return;
    // Lines of one sheet mostly follow each other: the key of the line before is looked at
    // first, without making its text again.
    QString lastKey;
    QList<int>* last = nullptr;
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (last && rows.textIs(i, k, lastKey)) {
            last->append(i);
            continue;
        }
        lastKey = keyText(rows.value(i, k));
        auto it = m_byKey.constFind(lastKey);
        if (it == m_byKey.constEnd()) {
            it = m_byKey.insert(lastKey, int(m_groups.size()));
            m_groups.push_back({lastKey, {}});
        }
        // Taken again after each lookup, since adding a group may move the existing ones and leave
        // the old pointer dangling.
        last = &m_groups[size_t(it.value())].rows;
        last->append(i);
    }
}

const QList<int>& ReportDataSet::rowsFor(const QVariant& masterKeyValue) const {
    if (master.isEmpty()) return m_all;
    auto it = m_byKey.constFind(keyText(masterKeyValue));
    return it == m_byKey.constEnd() ? m_none : m_groups[size_t(it.value())].rows;
}

// Variant for walking master rows in order: group carries the group found last time. With 2 in it,
// groups 3 and 2 are tried by direct text comparison before the hash lookup; -1 is a valid start
// and tries group 0. A miss leaves group unchanged. A negative column looks up the empty key.
const QList<int>& ReportDataSet::rowsFor(const RowStore& masterRows, int row, int column, int* group) const {
    if (master.isEmpty()) return m_all;
    // A key stored as text equal to a group's key is that group's key as rowsFor() makes it.
    if (column >= 0)
        for (const int g : {*group + 1, *group})
            if (g >= 0 && g < int(m_groups.size()) && masterRows.textIs(row, column, m_groups[size_t(g)].key)) {
                *group = g;
                return m_groups[size_t(g)].rows;
            }
    auto it = m_byKey.constFind(keyText(column < 0 ? QVariant() : masterRows.value(row, column)));
    if (it == m_byKey.constEnd()) return m_none;
    *group = it.value();
    return m_groups[size_t(it.value())].rows;
}

// The links must be set before this call, because the index is built from them. Adding a name
// again replaces the set but keeps its place in the order.
void ReportData::add(ReportDataSet set) {
    set.buildIndex();
    if (!m_sets.contains(set.name)) m_order.append(set.name);
    m_sets.insert(set.name, std::move(set));
}

const ReportDataSet* ReportData::find(const QString& name) const {
    auto it = m_sets.constFind(name);
    return it == m_sets.constEnd() ? nullptr : &it.value();
}

// Gives an unlinked set without an index; the caller sets master and keys, then passes it to
// add().
ReportDataSet ReportData::fromQuery(const QString& name, const Query& q) {
    ReportDataSet s;
    s.name = name;
    s.fields = q.fieldNames();
    s.rows = q.rows();
    return s;
}

namespace ReportDataSets {

bool isKnown(const QString& name) { return known(name) != nullptr; }

QStringList names() {
    QStringList out;
    for (const Known& k : kKnown) out.append(QLatin1String(k.name));
    return out;
}

// Names come from the table definition, so they are available while the table is empty. The row id
// is left out here, although the sets that read() returns do contain it.
QStringList columns(const QString& name) {
    const Known* k = known(name);
    if (!k) return {};
    const QSqlRecord rec = Database::handle(kLocalDb).record(QLatin1String(k->table));
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i) != QStringLiteral("iid")) out.append(rec.fieldName(i));
    return out;
}

ReportData read(const QStringList& wanted) {
    QStringList order;
    // Masters first, so that a detail data set always finds the data set it follows.
    std::function<void(const QString&)> need = [&](const QString& name) {
        // Unknown names are skipped and repeated ones read once. Asking for ItemsDS alone recurses
        // to OrdersDS and CustomersDS, giving the order CustomersDS, OrdersDS, ItemsDS. The
        // recursion ends because the links in kKnown form no cycle.
        const Known* k = known(name);
        if (!k || order.contains(name)) return;
        if (*k->master) need(QLatin1String(k->master));
        order.append(name);
    };
    for (const QString& n : wanted) need(n);
    ReportData data;
    for (const QString& n : order) {
        const Known* k = known(n);
        Query q(kLocalDb);
        q.sql(QLatin1String(k->select)).open();
        ReportDataSet s = ReportData::fromQuery(n, q);
        s.master = QLatin1String(k->master);
        s.detailKey = QLatin1String(k->detailKey);
        s.masterKey = QLatin1String(k->masterKey);
        data.add(std::move(s));
    }
    return data;
}

}  // namespace ReportDataSets

namespace PrintBuffer {

// Must come before addOrder and addItem, since it empties all three tables. It leaves one customer
// row, whose custno the orders have to repeat to be found under it.
void start(const QString& custno, const QString& company) {
    Query q(kLocalDb);
    for (const char* table : {"orders", "items", "customer"})
        q.sql(QStringLiteral("delete from %1").arg(QString::fromLatin1(table))).exec();
    q.sql(QStringLiteral("insert into customer(custno,company,addr1,phone,sgdh,drq,fkqk,jzmc,jzghf,jzmc2,jzghf2,"
                         "hjzmc,hjzghf,hjzmc2,hjzghf2,szmc,szghf,hszmc,hszghf,jsr) values(:custno,:company,'','','',"
                         ":drq,'','','','','','','','','','','','','',:jsr)"))
        .bind(QStringLiteral("custno"), custno)
        .bind(QStringLiteral("company"), company)
        .bind(QStringLiteral("drq"), QDate::currentDate())
        .bind(QStringLiteral("jsr"), SessionUserName)
        .exec();
}

void addOrder(const QString& orderNo, const QString& custNo) {
    Query(kLocalDb)
        .sql(QStringLiteral("insert into orders(orderno,CustNo,sgdh,EmpNo) values(:orderno,:custno,'',1)"))
        .bind(QStringLiteral("orderno"), orderNo)
        .bind(QStringLiteral("custno"), custNo)
        .exec();
}

// The item prints under the order with the same orderNo. Its place there follows ixh, not the
// order of the calls; equal ixh values fall back to insertion order.
void addItem(const Item& item) {
    Query(kLocalDb)
        .sql(QStringLiteral("insert into items(orderno,spmc,xhgg,dw,sl,dj,je,bzsm,ixh,jsygz) "
                            "values(:orderno,:spmc,:xhgg,:dw,:sl,:dj,:je,:bzsm,:ixh,:jsygz)"))
        .bind(QStringLiteral("orderno"), item.orderNo)
        .bind(QStringLiteral("spmc"), item.spmc)
        .bind(QStringLiteral("xhgg"), item.xhgg)
        .bind(QStringLiteral("dw"), item.dw)
        .bind(QStringLiteral("sl"), item.sl)
        .bind(QStringLiteral("dj"), item.dj)
        .bind(QStringLiteral("je"), item.je)
        .bind(QStringLiteral("bzsm"), item.bzsm)
        .bind(QStringLiteral("ixh"), item.ixh)
        .bind(QStringLiteral("jsygz"), item.jsygz)
        .exec();
}

}  // namespace PrintBuffer
