#pragma once
#include <QString>

class TGlobal;

// The company row (cl_sygsmcb): the name of the company that uses the program (gsmc) and
// the look-ahead days of the expiry reminders (fzr, a text). The table holds one row.

struct CompanyRow {
    QString gsmc;
    QString fzr;
};

// The row as stored; empty texts when the table holds none.
CompanyRow LoadCompanyRow();

// Stores name and days in every row of the table, or creates the row when there is none
// (in one transaction). Throws DbError.
void SaveCompanyRow(const CompanyRow& row);
