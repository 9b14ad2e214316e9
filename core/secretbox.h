#pragma once
#include <QString>

// Protects the password keys of the settings file. The key lives in a file of mode 0600
// beside the settings file and is created on first use; it is never part of the program.
namespace SecretBox {

// Text stored in the file for a clear value: "enc:" + base64(nonce | cipher).
QString seal(const QString& clear, const QString& keyFile);
// The clear value. A value without the "enc:" mark is taken as typed by an installer
// (it is sealed at the next save). A value that cannot be opened gives an empty text.
QString open(const QString& stored, const QString& keyFile, bool* ok = nullptr);
bool isSealed(const QString& stored);

}  // namespace SecretBox
