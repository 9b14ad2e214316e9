#pragma once
#include "masterdata/masterrules.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Rules of the accident records (cl_sgb) and their one photo (cl_sgzpb, found by riid,
// the accident's iid). Accidents carry no number, fleet, ledger or due row.
namespace Records {

using Master::Refusal;
using Master::Texts;

// What a save does with the stored photo.
struct AccidentPhoto {
    enum Action {
        Keep,     // the photo stays as stored
        Replace,  // the stored photo becomes `jpeg`
        Remove,   // the stored photo is deleted
    };
    Action action = Keep;
    QByteArray jpeg;

    static AccidentPhoto replace(const QByteArray& jpeg) { return {Replace, jpeg}; }
    static AccidentPhoto remove() { return {Remove, {}}; }
};

// The accident's row as the add (adding) and edit dialogs write it; its checks in order.
const Master::RecordSpec& AccidentRecord(bool adding);

// Saves a new accident and its photo in one transaction; *newIid receives its iid.
std::optional<Refusal> AddAccident(const Texts& texts, const AccidentPhoto& photo, qint64* newIid = nullptr);
// Saves the edit of the accident `iid` and its photo in one transaction.
std::optional<Refusal> EditAccident(const Texts& texts, qint64 iid, const AccidentPhoto& photo);
// Deletes the accident and its photo rows in one transaction.
void DeleteAccident(qint64 iid);

// The stored photo of the accident (the first row's bytes); empty when it has none.
QByteArray AccidentPhotoBytes(qint64 iid);

// The file through which the edit dialog shows the stored photo: dat/clsg.jpg.
QString AccidentPhotoFile();
// Writes the stored photo of the accident into AccidentPhotoFile() (an empty file for an
// accident without a photo; the dat folder is made when missing); false when the file
// cannot be written.
bool WriteAccidentPhotoFile(qint64 iid);

}  // namespace Records
