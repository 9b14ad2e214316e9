/*
 * Gives the transport tests a common start: a fresh sign-in, and sample trip fields and goods
 * lines that a test can alter before saving.
 */
#pragma once
#include "core/rights.h"
#include "core/session.h"
#include "support/testenv.h"
#include "transport/trips.h"

#include <QDate>

// A logged-in operator of every fleet, and a trip of two drivers as the editor sends it.
class TripTest : public DbTest {
protected:
    // The base set-up runs first, and the clerk is signed in on top of it.
    void SetUp() override {
        DbTest::SetUp();
        signInClerk();
    }

    // A trip of 10 × 12.5 with pay 37.5 and tax 3.75, driven by 张三 and 李四.
    static Trips::Texts trip(const QString& number = QStringLiteral("YS24030500100001")) {
        // The amounts agree with each other: 10 × 12.5 = 125, 30 % of that is 37.5 and 3 % is
        // 3.75. A test that replaces one gets no recalculation of the others here.
        return {
            {"djh", number},         {"cphm", QStringLiteral("浙A12345")}, {"jsy", QStringLiteral("张三|李四|")},
            {"hwmc", QStringLiteral("钢材")}, {"ksdm", QStringLiteral("杭州")}, {"jsdm", QStringLiteral("宁波")},
            {"dw", QStringLiteral("吨")},   {"sl", "10"},  {"dj", "12.5"},   {"je", "125"},
            {"tcbl", "30"},          {"jsygz", "37.5"},    {"fcrq", "2024-03-05"}, {"fcsj", "08:30"},
            {"drq", "2024-03-05"},   {"czy", QStringLiteral("王经理")}, {"sscd", QStringLiteral("一车队")},
            {"fpsl", "3"},           {"fpje", "3.75"},     {"yfxz", QStringLiteral("开票")},
            {"jszt", QStringLiteral("未结算")}, {"khmc", QStringLiteral("宁波港务")}, {"tell", "0574-1234"},
        };
    }

    // Takes name and quantity pairs; size and unit are the same for each line, and the last member
    // stays empty.
    static QList<Trips::GoodsLine> goods(std::initializer_list<std::pair<const char*, const char*>> named) {
        QList<Trips::GoodsLine> lines;
        for (const auto& [name, sl] : named)
            lines << Trips::GoodsLine{QString::fromUtf8(name), QStringLiteral("Φ12"), QStringLiteral("吨"),
                                      QString::fromUtf8(sl), {}};
        return lines;
    }
};
