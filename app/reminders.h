#pragma once
#include "core/duerows.h"
#include "core/rights.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Query;
class TGlobal;

// The expiry reminders over the due rows the subsystems registered (DueKindInfo,
// core/duerows.h). The reminders change nothing in these tables but the handled flag sfcl,
// by iid.

// The kinds in the order of the reminder screen's tabs.
const std::vector<DueKindInfo>& DueKinds();
const DueKindInfo& dueKindInfo(DueKind kind);

// A days text as a whole number: empty counts as 0; std::nullopt when it is not a whole number.
std::optional<int> ParseDays(const QString& text);
// The last due day that a look-ahead of `days` reaches: today + days (a date, no time).
QDate DueCutOff(int days, const QDate& today = QDate::currentDate());

// Unhandled rows (sfcl "否") of a kind due on or before `lastDay`, within the operator's
// fleet scope (the screen lists no more than that either).
int CountUnhandledDue(DueKind kind, const QDate& lastDay);

struct DueNotice {
    DueKind kind;
    int count;
    QString name;    // object name of the slide-in
    QString title;
    QString text;
};

// The slide-ins after login. A look-ahead setting that is empty or not a whole number is
// set to "0" first. Each kind with a slide-in is counted in turn and handed to `show` at
// once when it has rows; a database error ends the run (DbError), the kinds already shown
// stay shown.
void RunDueReminders(TGlobal& settings, const QDate& today,
                     const std::function<void(const DueNotice&)>& show);

// Opens a tab's list: rows due on or before `lastDay`, of the fleet box (unless it reads
// "管理所有车队") and the handled box (unless empty), in the tab's order.
void OpenDueList(Query& q, DueKind kind, const QDate& lastDay, const QString& fleetBox,
                 const QString& handledBox);

// Sets the handled flag of one due row ("是" when handled, else "否").
void SetDueHandled(DueKind kind, qint64 iid, bool handled);

// The question of 处理 (or 取消处理) about the current row of a tab's list.
QString DueHandleQuestion(DueKind kind, const Query& current, bool cancel = false);
