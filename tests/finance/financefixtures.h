#pragma once
#include "core/ledger.h"
#include "core/query.h"

#include <QDateTime>

// An income record with its mirrored ledger row, as the records that create them write them.
inline qint64 AddIncome(const QString& plate, const QString& item, const QDateTime& when, double amount,
                        const QString& payer, const QString& fleet) {
    Query q;
    q.sql("insert into cl_srgl (cphm, srxm, skrq, skje, fkr, jsr, bz, sscd, czy) "
          "values (:cphm, :srxm, :skrq, :skje, :fkr, '王五', '', :sscd, 'op0')")
        .bind("cphm", plate).bind("srxm", item).bind("skrq", when).bind("skje", amount)
        .bind("fkr", payer).bind("sscd", fleet);
    const qint64 iid = q.insertReturningId();
    Ledger::Row row = Ledger::Row::income(item, plate, when, amount, "王五", fleet, "");
    row.riid = iid;
    Ledger::insert(row);
    return iid;
}

// The ledger rows of a record.
inline Query LedgerOf(qint64 riid) {
    Query q;
    q.sql("select * from cl_xhmxb where riid= :r").bind("r", riid).open();
    return q;
}
