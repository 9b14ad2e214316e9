#pragma once
#include "support/testenv.h"

#include "core/report/reportlayout.h"

#include <QStringList>

// A program folder with the default report templates and helpers that fill the print
// work tables of the local database as the prints do.
class ReportTest : public DbTest {
protected:
    void SetUp() override;

    // One header row of the transport sheet for every sheet number, and `lines` goods lines
    // numbered ten to a sheet ("<djh>_1", "<djh>_2", ...).
    void fillTransportSheet(const QString& djh, int lines);
    // A driver (or vehicle) with day rows and item rows: items[i] = {day, spmc, je, jsygz}.
    void fillThreeLevel(const QString& name, const QStringList& days, const QList<QStringList>& items);

    static QString pdfText(const QString& pdf);   // the text pdftotext reads from a PDF file
    static QList<const PageItem*> itemsWithText(const ReportPage& page, const QString& text);
};
