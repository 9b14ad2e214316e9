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

// The look-ahead days the reminders can use: an integer from 0 to this (an empty text
// counts as 0).
inline constexpr int kMaxReminderDays = 3650;

// Why the row cannot be saved: days the reminders cannot use, or a text longer than its
// column. Empty when it can.
QString CheckCompanyRow(const CompanyRow& row);

// Stores name and days in every row of the table, or creates the row when there is none
// (in one transaction). Throws DbError.
void SaveCompanyRow(const CompanyRow& row);
