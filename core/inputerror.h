#pragma once
#include <QString>

// A conversion or input error raised by rules code (a date that is no date, a text too long
// for its column, a file that is no workbook); a window's handler shows its message like a
// database error (see Guarded in core/ui/guard.h).
struct InputError {
    QString message;
    QString column{};   // the column of the field it concerns (a form focuses it); empty: none
};
