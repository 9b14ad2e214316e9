/*
 * Registers the two finance schemas at their places and then a number series for each of four
 * document kinds.
 */
#include "finance/finance_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "finance/finance_schema.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterFinanceRules() {
    Schema::addModule(financeSchema(), 220);
    Schema::addModule(financeLocalSchema(), 230);
    // The last two texts are the table and column holding the numbers; invoices use djh, the
    // others zddh.
    Numbering::addSeries({DocKind::Invoice, "NewInvoiceNo", "FP", "cl_fpb", "djh"});
    Numbering::addSeries({DocKind::Finance, "NewFinanceNo", "CW", "dd_hkb", "zddh"});
    Numbering::addSeries({DocKind::Repayment, "NewRepaymentNo", "HK", "x_hkb", "zddh"});
    Numbering::addSeries({DocKind::Debt, "NewDebtNo", "QK", "x_khqkmxb", "zddh"});
}
