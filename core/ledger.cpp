/*
 * Turns ledger rows and matches into column and value lists and hands them to the table writers,
 * all against kTable. A Row is built by make through Row::expense or Row::income, which differ
 * only in srbz, and insert writes it. Changes and deletions take a Match instead, which keysOf
 * turns into key columns before any statement runs.
 */
#include "core/ledger.h"

#include "core/tablewrite.h"

namespace Ledger {

namespace {

// Only the parts of the match that are set become keys: documentNo("A1") gives djh alone,
// record(7, "加油费") gives riid and Fylb. A match with a category alone ends in a DbError.
ColumnValues keysOf(const Match& m) {
    ColumnValues keys;
    if (!m.djh.isEmpty()) keys.append({QStringLiteral("djh"), m.djh});
    if (m.riid) keys.append({QStringLiteral("riid"), *m.riid});
    if (!m.fylb.isEmpty()) keys.append({QStringLiteral("Fylb"), m.fylb});
    // A match without a number or row id would address every row of a category (or of the
    // table): refuse it rather than rewrite or delete what belongs to other records.
    if (m.djh.isEmpty() && !m.riid) throw DbError(QStringLiteral("内部错误：费用明细没有单据号或记录号。"));
    return keys;
}

Row make(const QString& srbz, const QString& fylb, const QString& cphm, const QDateTime& fsrq, double je,
         const QString& jsrxm, const QString& sscd, const QString& djh) {
    // The struct's defaults fill what is not passed, so czy takes SessionUserCode as it is when
    // the row is built, not when it is inserted.
    Row r;
    r.fylb = fylb;
    r.cphm = cphm;
    r.fsrq = fsrq;
    r.je = je;
    r.jsrxm = jsrxm;
    r.sscd = sscd;
    r.djh = djh;
    r.srbz = srbz;
    return r;
}

}  // namespace

Row Row::expense(const QString& fylb, const QString& cphm, const QDateTime& fsrq, double je, const QString& jsrxm,
                 const QString& sscd, const QString& djh) {
    return make(kExpense, fylb, cphm, fsrq, je, jsrxm, sscd, djh);
}

Row Row::income(const QString& fylb, const QString& cphm, const QDateTime& fsrq, double je, const QString& jsrxm,
                const QString& sscd, const QString& djh) {
    return make(kIncome, fylb, cphm, fsrq, je, jsrxm, sscd, djh);
}

qint64 insert(const Row& r, const QString& connection) {
    ColumnValues v{{QStringLiteral("riid"), r.riid},   {QStringLiteral("Cphm"), r.cphm},
                   {QStringLiteral("Fsrq"), r.fsrq},   {QStringLiteral("Fylb"), r.fylb},
                   {QStringLiteral("Je"), r.je},       {QStringLiteral("Jsrxm"), r.jsrxm},
                   {QStringLiteral("Czy"), r.czy},     {QStringLiteral("sscd"), r.sscd}};
    // With nullopt the column is left out of the insert and so stays Null; a null QString is
    // written as an empty string.
    if (r.rsqdh) v.append({QStringLiteral("rsqdh"), r.rsqdh->isNull() ? QStringLiteral("") : *r.rsqdh});
    const QVariant null{QMetaType(QMetaType::QString)};
    // An uncounted row gets no djh either, so a match by document number does not find it; only
    // its riid does.
    v.append({QStringLiteral("srbz"), r.counted ? QVariant(r.srbz) : null});
    v.append({QStringLiteral("djh"), r.counted ? QVariant(r.djh) : null});
    return InsertRow(kTable, v, connection);
}

int rewrite(const Match& match, const Row& r) {
    // The row's counted flag is not read here, so a row inserted with Null srbz and djh keeps
    // them.
    return UpdateRows(kTable,
                      {{QStringLiteral("Cphm"), r.cphm},
                       {QStringLiteral("Fsrq"), r.fsrq},
                       {QStringLiteral("Je"), r.je},
                       {QStringLiteral("Jsrxm"), r.jsrxm},
                       {QStringLiteral("Czy"), r.czy},
                       {QStringLiteral("sscd"), r.sscd}},
                      keysOf(match));
}

int setAmount(const Match& match, double je) { return UpdateRows(kTable, {{QStringLiteral("Je"), je}}, keysOf(match)); }

int setCategory(const Match& match, const QString& fylb) {
    return UpdateRows(kTable, {{QStringLiteral("Fylb"), fylb}}, keysOf(match));
}

int remove(const Match& match) { return DeleteRows(kTable, keysOf(match)); }

}  // namespace Ledger
