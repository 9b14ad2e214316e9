#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "core/rowstore.h"

#include <memory>
#include <vector>

class Query;

// The rows a report prints: named data sets read into memory, with the link of a detail
// data set to its master (detail rows whose `detailKey` equals the master row's `masterKey`).
struct ReportDataSet {
    QString name;
    QStringList fields;               // as the database names them
    RowStore rows;                    // shared with the query that read them
    QString master;                   // empty for a top-level data set
    QString detailKey;                // column of this data set
    QString masterKey;                // column of the master data set

    int fieldIndex(const QString& field) const;   // case-insensitive; -1 when absent
    // Rows of this data set that belong to the master row (all rows without a master).
    const QList<int>& rowsFor(const QVariant& masterKeyValue) const;
    // The same for row `row` of the master's rows, its key in `column` (-1: none). `group`
    // holds the group of rows found last (-1 at first): the master's rows mostly come in the
    // order of their detail rows, so the group after it is looked at first, where it is stored.
    const QList<int>& rowsFor(const RowStore& masterRows, int row, int column, int* group) const;
    void buildIndex();                // after rows or the link change

private:
    struct Group {
        QString key;
        QList<int> rows;
    };
    QHash<QString, int> m_fieldIndex;
    std::vector<Group> m_groups;      // in the order of their first row
    QHash<QString, int> m_byKey;      // the group of a key
    QList<int> m_all;
    QList<int> m_none;
};

// Every data set of one prepared report, by name.
class ReportData {
public:
    void add(ReportDataSet set);      // replaces one of the same name
    const ReportDataSet* find(const QString& name) const;
    QStringList names() const { return m_order; }
    bool isEmpty() const { return m_order.isEmpty(); }

    // A data set made from the rows of an open query (the fixed forms of the statistics windows).
    static ReportDataSet fromQuery(const QString& name, const Query& q);

private:
    QHash<QString, ReportDataSet> m_sets;
    QStringList m_order;
};

// The data sets that report templates can name, read from the print work tables of the
// local work database.
//   qkhdb_s     sheet headers (tb_khb)
//   qdddb_s     sheet lines (tb_mxb), detail of qkhdb_s by zdjh
//   CustomersDS customers (customer), ordered by company
//   OrdersDS    orders, detail of CustomersDS by CustNo
//   ItemsDS     items, detail of OrdersDS by OrderNo, ordered by OrderNo and ixh
//   qkdst_s     dispatch sheet (x_ccdyb)
namespace ReportDataSets {

bool isKnown(const QString& name);
QStringList names();
// The columns of a known data set, as the local table has them (for the designer).
QStringList columns(const QString& name);
// Reads the named data sets (and the masters they depend on) fresh from the local database.
ReportData read(const QStringList& names);

}  // namespace ReportDataSets

// The three-level print buffer (customer -> orders -> items) of the local work database, as
// the pay slip and the expense detail fill it before showing their template. Run inside one
// Transaction on kLocalDb.
namespace PrintBuffer {

// Empties orders, items and customer and writes the one customer row: `custno`, `company`,
// today's date and the operator (SessionUserName); its other texts empty.
void start(const QString& custno, const QString& company);
void addOrder(const QString& orderNo, const QString& custNo);

struct Item {
    QString orderNo, spmc, xhgg, dw, sl, dj, je, bzsm, jsygz;
    int ixh = 0;
};
void addItem(const Item& item);

}  // namespace PrintBuffer
