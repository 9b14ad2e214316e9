#pragma once
#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/ui/datagrid.h"
#include "core/query.h"
#include "support/testenv.h"

// A small table of four rows for the grid and export tests:
//   iid cphm    sfcl sl     je    rq                   bz
//   1   京A001  是   3      12.5  2009-03-07           255 × 'x'
//   2   京A003  否   70000  0.1   2009-03-07 08:30:00  200 × 车
//   3   京A002  否   -5     0.2   null                 null
//   4   京A000  null null   null  2010-01-01           乙
class GridTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure()) return;
        const DbKind kind = Database::kind(kMainDb);
        Query().sql(Dialect::ddl("create table t_grid (iid IDENTITY, cphm text(20), sfcl text(2), sl integer, "
                                 "je float, rq datetime, bz memo)",
                                 kind))
            .exec();
        addRow("京A001", "是", 3, 12.5, QDateTime(QDate(2009, 3, 7), QTime(0, 0)), QString(255, 'x'));
        addRow("京A003", "否", 70000, 0.1, QDateTime(QDate(2009, 3, 7), QTime(8, 30)), QString(200, QChar(0x8F66)));
        addRow("京A002", "否", -5, 0.2, {}, {});
        addRow("京A000", {}, {}, {}, QDateTime(QDate(2010, 1, 1), QTime(0, 0)), "乙");
        list.sql("select * from t_grid order by iid").open();
    }

    void addRow(const QVariant& cphm, const QVariant& sfcl, const QVariant& sl, const QVariant& je, const QVariant& rq,
                const QVariant& bz) {
        auto nullable = [](const QVariant& v, QMetaType t) { return v.isValid() ? v : QVariant(t); };
        Query()
            .sql("insert into t_grid (cphm, sfcl, sl, je, rq, bz) values (:cphm, :sfcl, :sl, :je, :rq, :bz)")
            .bind("cphm", cphm)
            .bind("sfcl", nullable(sfcl, QMetaType::fromType<QString>()))
            .bind("sl", nullable(sl, QMetaType::fromType<int>()))
            .bind("je", nullable(je, QMetaType::fromType<double>()))
            .bind("rq", nullable(rq, QMetaType::fromType<QDateTime>()))
            .bind("bz", nullable(bz, QMetaType::fromType<QString>()))
            .exec();
    }

    // The columns of a typical list: a hidden column, two sums.
    static QList<GridColumn> columns() {
        return {{"cphm", "车牌号", 90},
                {"sfcl", "是否处理", 60, Col::Hidden},
                {"sl", "数量", 70, Col::Sum},
                {"je", "金额", 70, Col::Sum},
                {"rq", "日期", 120},
                {"bz", "备注", 200}};
    }

    Query list;
};
