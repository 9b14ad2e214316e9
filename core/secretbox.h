#pragma once
#include <QString>

// Protects the password keys of the settings file. The key lives in a file of mode 0600
// beside the settings file and is created on first use; it is never part of the program.
// A key file that is there is never replaced: one that is not a key of this program (another
// size, a folder, a link) is refused with a message naming it, and one that others may read
// is made the owner's alone before it is used.
namespace SecretBox {

// Text stored in the file for a clear value: "enc:" + base64(nonce | cipher). An empty value
// gives an empty text. When the value cannot be sealed (the key file is refused or cannot be
// made), the result is empty, *ok false and *problem says why.
QString seal(const QString& clear, const QString& keyFile, bool* ok = nullptr, QString* problem = nullptr);
// The clear value. A value without the "enc:" mark is taken as typed by an installer
// (it is sealed at the next save). A value that cannot be opened gives an empty text.
QString open(const QString& stored, const QString& keyFile, bool* ok = nullptr);
bool isSealed(const QString& stored);
// What is wrong with the key file, in words for the clerk; empty when it is a usable key or
// is not there (it is made at the first seal). Reading it tightens its mode as above.
QString keyProblem(const QString& keyFile);

}  // namespace SecretBox
