#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The settings object: every key of the settings file held as text for the whole run.
// One instance, created at start-up before any window; its destructor saves.
class TGlobal {
public:
    // path: the settings file; empty means AppPaths::settingsFile().
    explicit TGlobal(const QString& path = {});
    ~TGlobal();
    TGlobal(const TGlobal&) = delete;
    TGlobal& operator=(const TGlobal&) = delete;

    void Load();
    // Writes every key; false when the file cannot be written or a password cannot be sealed
    // (the values stay in memory, the file keeps the password it held; see keyProblem()).
    bool Save();

    QString path;      // full path of the settings file
    QString keyPath;   // the key file that protects the password keys

    // Keys in the order they are read and written.
    QString server_name;
    QString strfd;
    QString strtmd;
    QString stryfje;
    QString strtq;
    QString strwq;
    QString strmj;
    QString strjffs;
    QString str_pass;       // main database password (sealed in the file)
    QString str_server;
    QString strgbid;
    QString strdbport;
    QString strdbname;
    QString strdblogin;
    QString strjczy;
    QString str_tqs;
    QString s_gsmc;
    QString s_gsdh;
    QString s_gsdz;
    QString s_dyys;
    QString str_mdbpass;    // local work database password (sealed in the file)
    // Added keys of this edition.
    QString str_dbkind;     // "sqlite" (embedded, default) or "postgres" (network edition)
    QString str_adminpass;  // initial administrator password for a new database (sealed)

    bool usesPostgres() const;

    // Password keys whose sealed value could not be opened (the key file is missing or is
    // another one). Their stored text is written back untouched until a new value is
    // assigned, so a key file put back later still opens them.
    QStringList unopenedSecrets() const;
    // Whether the value of `key` could not be opened and no new one has been assigned.
    bool secretLost(const QString& key) const;
    // The message for the start of the program when a value could not be opened or the key
    // file is refused (empty when all is well); it names the passwords, not their keys.
    QString lostKeyMessage() const;
    // The database password was typed anew and opened the database, so the lost key is gone
    // for good (a new one seals from now on): the values that could not be opened are
    // cleared, written empty at the next save, and no longer reported.
    void giveUpUnopenedSecrets();
    // What is wrong with the key file (not a key, a link, readable by others and not made
    // private); empty when it is usable or not there yet.
    QString keyProblem() const { return m_keyProblem; }
    // The default of a key.
    static QString defaultOf(const QString& key);

    // The one instance (null before start-up created it).
    static TGlobal* instance();

private:
    QList<QPair<QString, QString>> m_unopened;   // key, stored text
    QString m_keyProblem;
};

// Shorthand for TGlobal::instance(), which must exist.
TGlobal& Settings();
