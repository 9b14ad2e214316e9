/*
 * Moves the settings between the file and TGlobal's text fields, driven in both directions by the
 * table kKeys. The constructor loads and the destructor saves, so a changed field reaches the file
 * at the latest when the object goes. Secret keys pass through SecretBox both ways; a stored text
 * that does not open waits in m_unopened, and Save writes it back until the field gets a value or
 * giveUpUnopenedSecrets drops it.
 */
#include "core/settings.h"

#include "core/apppaths.h"
#include "core/inifile.h"
#include "core/secretbox.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

TGlobal* g_instance = nullptr;

// One row per key. The member pointer lets Load and Save reach the field as this->*k.field, so a
// key without a row here is neither loaded nor saved from a field.
struct KeyDef {
    const char* key;
    QString TGlobal::*field;
    const char* def;
    bool secret;
};

// Order, names and defaults of the settings file.
const KeyDef kKeys[] = {
    {"server_name", &TGlobal::server_name, "127.0.0.1", false},
    {"strfd", &TGlobal::strfd, "01", false},
    {"strtmd", &TGlobal::strtmd, "255", false},
    {"stryfje", &TGlobal::stryfje, "0", false},
    {"strtq", &TGlobal::strtq, "1", false},
    {"strwq", &TGlobal::strwq, "0", false},
    {"strmj", &TGlobal::strmj, "0", false},
    {"strjffs", &TGlobal::strjffs, "0", false},
    {"str_pass", &TGlobal::str_pass, "", true},
    {"str_server", &TGlobal::str_server, "0", false},
    {"strgbid", &TGlobal::strgbid, "", false},
    {"strdbport", &TGlobal::strdbport, "8829", false},
    {"strdbname", &TGlobal::strdbname, "JYSERVER", false},
    {"strdblogin", &TGlobal::strdblogin, "sa", false},
    {"strjczy", &TGlobal::strjczy, "admin", false},
    {"str_tqs", &TGlobal::str_tqs, "10", false},
    {"s_gsmc", &TGlobal::s_gsmc, "捷垣软件运输单", false},
    {"s_gsdh", &TGlobal::s_gsdh, "", false},
    {"s_gsdz", &TGlobal::s_gsdz, "", false},
    {"s_dyys", &TGlobal::s_dyys, "否", false},
    {"str_mdbpass", &TGlobal::str_mdbpass, "", true},
    {"str_dbkind", &TGlobal::str_dbkind, "sqlite", false},
    {"str_adminpass", &TGlobal::str_adminpass, "1", true},
};

// Save removes the section under the first name and writes it anew under the second.
const QString kSectionRead = QStringLiteral("judge");
const QString kSectionWritten = QStringLiteral("Judge");

}  // namespace

// The key path must be set before Load, which opens the secrets with it. Only the last suffix is
// replaced: conf/a.b.ini gets conf/a.b.key.
TGlobal::TGlobal(const QString& p) {
    path = p.isEmpty() ? AppPaths::settingsFile() : p;
    const QFileInfo fi(path);
    keyPath = fi.absolutePath() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral(".key");
    Load();
    // The first object stays the instance; a later one does not take its place, and its destructor
    // leaves the pointer alone.
    if (!g_instance) g_instance = this;
}

TGlobal::~TGlobal() {
    Save();
    if (g_instance == this) g_instance = nullptr;
}

TGlobal* TGlobal::instance() { return g_instance; }

TGlobal& Settings() { return *TGlobal::instance(); }

// " Postgres " counts too; any other text, also a misspelt one, gives false.
bool TGlobal::usesPostgres() const {
    return str_dbkind.trimmed().compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0;
}

void TGlobal::Load() {
    IniFile ini;
    ini.load(path);
    m_unopened.clear();
    // Asked separately because open reports only that it failed, not why.
    m_keyProblem = SecretBox::keyProblem(keyPath);
    for (const auto& k : kKeys) {
        // A default takes the same way as a stored value: the "1" of str_adminpass has no mark, so
        // open returns it unchanged.
        QString v = ini.value(kSectionRead, QString::fromLatin1(k.key), QString::fromUtf8(k.def));
        if (k.secret) {
            bool ok = true;
            const QString stored = v;
            v = SecretBox::open(stored, keyPath, &ok);
            // The field is now empty; the stored text is kept here so that Save can put it back.
            if (!ok) m_unopened.append({QString::fromLatin1(k.key), stored});
        }
        this->*k.field = v;
    }
}

QStringList TGlobal::unopenedSecrets() const {
    QStringList out;
    for (const auto& u : m_unopened)
        if (secretLost(u.first)) out << u.first;
    return out;
}

// Both must hold: the field is empty and its stored text failed to open. Once str_pass is
// assigned, it no longer counts as lost although its entry stays in m_unopened.
bool TGlobal::secretLost(const QString& key) const {
    for (const auto& k : kKeys)
        if (key == QLatin1String(k.key)) {
            if (!(this->*k.field).isEmpty()) return false;   // assigned anew
            for (const auto& u : m_unopened)
                if (u.first == key) return true;
        }
    return false;
}

// With nothing lost, the result is the key file's problem alone, which may be empty. Otherwise
// that problem comes first, then the passwords concerned.
QString TGlobal::lostKeyMessage() const {
    const QStringList lost = unopenedSecrets();
    if (lost.isEmpty()) return m_keyProblem;
    // The passwords as a clerk knows them, not by their keys in the file.
    static const QList<QPair<QString, QString>> names = {{QStringLiteral("str_pass"), QStringLiteral("数据库密码")},
                                                         {QStringLiteral("str_adminpass"), QStringLiteral("管理员初始密码")},
                                                         {QStringLiteral("str_mdbpass"), QStringLiteral("工作数据库密码")}};
    QStringList named;
    for (const auto& [key, name] : names)
        if (lost.contains(key)) named << name;
    // The request to type the password again appears only when the PostgreSQL password is among
    // the lost ones.
    const bool ask = lost.contains(QStringLiteral("str_pass")) && usesPostgres();
    QString text = ask ? QStringLiteral("密钥文件丢失，请在登录时重新输入数据库密码。")
                       : QStringLiteral("密钥文件丢失。");
    if (!m_keyProblem.isEmpty()) text = m_keyProblem + QLatin1Char('\n') + text;
    text += QStringLiteral("\n设置文件中加密保存的%1无法解开，已原样保留（密钥文件 %2 不在或不是原来的）。")
                .arg(named.join(QStringLiteral("、")), QDir::toNativeSeparators(keyPath));
    if (ask && named.size() > 1)
        text += QStringLiteral("\n重新输入数据库密码并登录后，其余无法解开的密码将被清除（新建数据库时管理员初始密码为%1），不再提示。")
                    .arg(defaultOf(QStringLiteral("str_adminpass")));
    return text;
}

// Emptying the list is what stops Save from restoring the old texts; a field assigned meanwhile
// keeps its value.
void TGlobal::giveUpUnopenedSecrets() {
    for (const auto& k : kKeys)
        if (secretLost(QString::fromLatin1(k.key))) (this->*k.field).clear();
    m_unopened.clear();
}

QString TGlobal::defaultOf(const QString& key) {
    for (const auto& k : kKeys)
        if (key == QLatin1String(k.key)) return QString::fromUtf8(k.def);
    return {};
}

// The file is loaded again first: foreign keys and the stored texts must be collected before
// removeSection discards them.
bool TGlobal::Save() {
    IniFile ini;
    ini.load(path);
    // Keep keys of the section that this program does not know, after its own.
    QList<QPair<QString, QString>> others;
    for (const QString& key : ini.keys(kSectionRead)) {
        bool known = false;
        // Compared without regard to case, so "Server_Name" is taken for server_name and not
        // carried over as a foreign key.
        for (const auto& k : kKeys)
            if (key.compare(QString::fromLatin1(k.key), Qt::CaseInsensitive) == 0) known = true;
        if (!known) others.append({key, ini.value(kSectionRead, key)});
    }
    QHash<QString, QString> previous;   // the stored text of each key, as the file holds it
    for (const auto& k : kKeys) previous.insert(QString::fromLatin1(k.key), ini.value(kSectionRead, QString::fromLatin1(k.key)));
    ini.removeSection(kSectionRead);
    ini.setSectionName(kSectionWritten, kSectionWritten);
    bool sealed = true;
    for (const auto& k : kKeys) {
        const QString& v = this->*k.field;
        const QString key = QString::fromLatin1(k.key);
        QString stored = v;
        if (k.secret) {
            bool ok = true;
            QString problem;
            // The nonce is new each time, so the stored text of an unchanged password differs
            // after every save.
            stored = SecretBox::seal(v, keyPath, &ok, &problem);
            if (!ok) {
                // Never an empty password for one that could not be sealed: the file keeps
                // what it held, and the save reports failure.
                stored = previous.value(key);
                sealed = false;
                m_keyProblem = problem;
            }
            // A lost secret has an empty field, which seals successfully to an empty text; without
            // this step that would replace the stored one.
            for (const auto& u : m_unopened)
                if (u.first == key && secretLost(key)) stored = u.second;   // never overwrite what cannot be read
        }
        ini.setValue(kSectionWritten, key, stored);
    }
    for (const auto& o : others) ini.setValue(kSectionWritten, o.first, o.second);
    // The file is written even when sealing failed, so the other settings are not held back by one
    // password.
    return ini.save(path) && sealed;
}
