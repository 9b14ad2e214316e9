#pragma once
#include "masterdata/masterrules.h"

#include <QString>
#include <QStringList>

class Query;

// Broadcast notices (cl_gbb): a title, a text and a sender, kept in the shared database
// for every operator to read.

struct Notice {
    QString title;    // bz1
    QString text;     // gbnr
    QString sender;   // fjr
};

// The first missing field's or over-long text's message, or an empty text.
QString CheckNotice(const Notice& n);

// Adds a notice dated now. Throws DbError.
void AddNotice(const Notice& n);
// Rewrites a notice and moves its date and time to now. Throws DbError.
void UpdateNotice(qint64 iid, const Notice& n);
void DeleteNotice(qint64 iid);
// Deletes every notice.
void DeleteAllNotices();

// Every notice, in the order written.
void OpenAllNotices(Query& q);

struct NoticeFilter {
    QString title;    // found anywhere in the title
    QString from;     // dates as typed; empty: no bound
    QString to;
    QString sender;   // exact; empty: any
};
// Throws InputError for a date that cannot be read.
void OpenNotices(Query& q, const NoticeFilter& f);

// The employee names offered as senders.
QStringList NoticeSenders();

// The row the notice forms write (bz1, gbnr, fjr): the checks in the order of CheckNotice,
// and the date and time of the save in drq and rq.
Master::RecordSpec NoticeRecord();
// The search of the notice list over the boxes title (anywhere in it), date from, date to
// and sender (exact); the same as OpenNotices.
Search::Plan NoticeSearch();
