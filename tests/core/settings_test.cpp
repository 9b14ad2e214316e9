#include "core/apppaths.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString& path, const QString& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

const char* kOrder[] = {"server_name", "strfd", "strtmd", "stryfje", "strtq", "strwq", "strmj", "strjffs",
                        "str_pass", "str_server", "strgbid", "strdbport", "strdbname", "strdblogin", "strjczy",
                        "str_tqs", "s_gsmc", "s_gsdh", "s_gsdz", "s_dyys", "str_mdbpass", "str_dbkind"};

}  // namespace

TEST(Settings, DefaultsWithoutFileAndAllKeysWrittenInOrderAtEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jyclgl.ini");
    {
        TGlobal g(path);
        EXPECT_EQ(g.server_name, "127.0.0.1");
        EXPECT_EQ(g.strfd, "01");
        EXPECT_EQ(g.strtmd, "255");
        EXPECT_EQ(g.str_server, "0");
        EXPECT_EQ(g.strdbport, "8829");
        EXPECT_EQ(g.strdblogin, "sa");
        EXPECT_EQ(g.strjczy, "admin");
        EXPECT_EQ(g.str_tqs, "10");
        EXPECT_EQ(g.s_gsmc, "捷垣软件运输单");
        EXPECT_EQ(g.s_dyys, "否");
        EXPECT_EQ(g.str_pass, "");
        EXPECT_EQ(g.str_dbkind, "sqlite");
        EXPECT_FALSE(g.usesPostgres());
        EXPECT_FALSE(QFile::exists(path));
    }
    const QString text = readAll(path);
    EXPECT_TRUE(text.startsWith("[Judge]\n")) << text.toStdString();
    qsizetype last = -1;
    for (const char* key : kOrder) {
        const qsizetype at = text.indexOf(QStringLiteral("\n%1=").arg(QString::fromLatin1(key)));
        ASSERT_GT(at, last) << key;
        last = at;
    }
}

TEST(Settings, SectionReadInAnyCaseAndUnusedKeysCarried) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jyclgl.ini");
    writeAll(path, "[JuDgE]\nstrfd=77\nstrdbname=FLEETPC\nstr_server=srv01\nstr_tqs=15\ncustom_key=keep me\n");
    {
        TGlobal g(path);
        EXPECT_EQ(g.strfd, "77");
        EXPECT_EQ(g.str_server, "srv01");
        EXPECT_EQ(g.str_tqs, "15");
        g.strgbid = "ABC";
        ASSERT_TRUE(g.Save());
    }
    const QString text = readAll(path);
    EXPECT_TRUE(text.contains("[Judge]"));
    EXPECT_FALSE(text.contains("[JuDgE]"));
    EXPECT_TRUE(text.contains("strfd=77"));
    EXPECT_TRUE(text.contains("strdbname=FLEETPC"));
    EXPECT_TRUE(text.contains("strgbid=ABC"));
    EXPECT_TRUE(text.contains("custom_key=keep me"));
    TGlobal again(path);
    EXPECT_EQ(again.strdbname, "FLEETPC");
}

// Whatever a settings file holds, a value the program sets and saves is read back: a line that
// begins with a byte-order mark and blanks reads as the writer writes it again, so "[=]" after
// it is a section and the company name saved later does not end up under it.
TEST(Settings, AValueSetIsReadBackWhateverTheFileHeld) {
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray files[] = {
        "[judge]\n" + bom + " [=]\n",
        "[judge]\n" + bom + bom + " s_gsmc=旧名称\n" + bom + "\t[other]\nk=v\n",
        bom + " [judge]\nstrfd=77\n" + bom + "[=x]\n",
    };
    for (const QByteArray& content : files) {
        QTemporaryDir dir;
        const QString path = dir.filePath("jyclgl.ini");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        {
            TGlobal g(path);
            g.s_gsmc = QStringLiteral("新名称");
            ASSERT_TRUE(g.Save());
        }
        TGlobal again(path);
        EXPECT_EQ(again.s_gsmc, QStringLiteral("新名称")) << content.toStdString() << "\n--\n" << readAll(path).toStdString();
    }
}

TEST(Settings, FileNameFollowsTheProgramName) {
    AppPaths::setProgramFolder("/opt/fleet");
    AppPaths::setProgramName("fleet2.exe");
    EXPECT_EQ(AppPaths::settingsFile(), "/opt/fleet/fleet2.ini");
    AppPaths::setProgramName("fleet2");
    EXPECT_EQ(AppPaths::settingsFile(), "/opt/fleet/fleet2.ini");
}

// Where the program folder and the program's own files are: the build's folder is both; an
// installed program (bin/ beside share/jyclgl) writes to the user's data folder; --home,
// else JYCLGL_HOME, chooses the program folder of either.
TEST(Settings, ProgramFolderAndOwnFilesOfBuildAndInstall) {
    QTemporaryDir root;
    const QString build = root.filePath("build/jyclgl");
    const QString prefix = root.filePath("opt/jyclgl");
    ASSERT_TRUE(QDir().mkpath(build) && QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/jyclgl"));
    const QString user = root.filePath("user/.local/share/jyclgl");
    const QString chosen = root.filePath("clerk1");
    struct Case {
        const char* what;
        QStringList args;
        QString env;
        QString exeDir;
        QString program;
        QString shipped;
    };
    const Case cases[] = {
        {"build", {"jyclgl"}, {}, build, build, build},
        {"build, --home", {"jyclgl", "--home", chosen}, {}, build, chosen, build},
        {"build, JYCLGL_HOME", {"jyclgl"}, chosen, build, chosen, build},
        {"install", {"jyclgl"}, {}, prefix + "/bin", user, prefix + "/share/jyclgl"},
        {"install, --home over JYCLGL_HOME", {"jyclgl", "--home", chosen}, user, prefix + "/bin/", chosen,
         prefix + "/share/jyclgl"},
        {"install, JYCLGL_HOME", {"jyclgl"}, chosen, prefix + "/bin", chosen, prefix + "/share/jyclgl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppPaths::Folders f = AppPaths::resolve(c.args, c.env, c.exeDir, user);
        EXPECT_EQ(f.program, QDir::cleanPath(c.program));
        EXPECT_EQ(f.shipped, QDir::cleanPath(c.shipped));
    }
}

TEST(Settings, PasswordsNeverStoredInClear) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jyclgl.ini");
    // An installation may write the password in clear; the first save seals it.
    writeAll(path, "[judge]\nstr_mdbpass=a1b2c3d4e5f6\n");
    {
        TGlobal g(path);
        EXPECT_EQ(g.str_mdbpass, "a1b2c3d4e5f6");
        g.str_pass = "123456abcdef";
    }
    const QString text = readAll(path);
    EXPECT_FALSE(text.contains("123456abcdef"));
    EXPECT_FALSE(text.contains("a1b2c3d4e5f6"));
    EXPECT_TRUE(text.contains("str_pass=enc:"));
    const QFileInfo key(dir.filePath("jyclgl.key"));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    TGlobal back(path);
    EXPECT_EQ(back.str_pass, "123456abcdef");
    EXPECT_EQ(back.str_mdbpass, "a1b2c3d4e5f6");
}

// The key file is lost: the sealed values stay in the file as they were, the program says
// so once, and a value typed anew takes their place.
TEST(Settings, ALostKeyFileKeepsTheSealedValuesUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jyclgl.ini");
    const QString keyFile = dir.filePath("jyclgl.key");
    {
        TGlobal g(path);
        g.str_dbkind = "postgres";
        g.str_pass = "123456abcdef";
        g.str_adminpass = "4711";
    }
    auto line = [&](const char* key) {
        for (const QString& l : readAll(path).split('\n'))
            if (l.startsWith(QString::fromLatin1(key) + "=")) return l;
        return QString();
    };
    const QString pass = line("str_pass");
    QString admin = line("str_adminpass");
    ASSERT_TRUE(pass.startsWith("str_pass=enc:"));
    QFile key(keyFile);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = key.readAll();
    key.close();
    ASSERT_TRUE(QFile::remove(keyFile));
    {
        TGlobal g(path);
        EXPECT_EQ(g.str_pass, "");
        EXPECT_EQ(g.unopenedSecrets(), (QStringList{"str_pass", "str_adminpass"}));
        EXPECT_TRUE(g.secretLost("str_pass"));
        const QStringList msg = g.lostKeyMessage().split('\n');
        ASSERT_EQ(msg.size(), 3);
        EXPECT_EQ(msg[0], "密钥文件丢失，请在登录时重新输入数据库密码。");
        // The passwords as a clerk knows them, not the keys of the file.
        EXPECT_TRUE(msg[1].startsWith("设置文件中加密保存的数据库密码、管理员初始密码无法解开")) << msg[1].toStdString();
        EXPECT_EQ(msg[2], "重新输入数据库密码并登录后，其余无法解开的密码将被清除（新建数据库时管理员初始密码为1），不再提示。");
        EXPECT_FALSE(g.lostKeyMessage().contains("str_"));
        g.strjczy = "zhang";   // the save at the end writes everything else
    }
    EXPECT_EQ(line("str_pass"), pass);
    EXPECT_EQ(line("str_adminpass"), admin);
    EXPECT_EQ(line("strjczy"), "strjczy=zhang");

    {   // the key file put back opens them again
        QFile back(keyFile);
        ASSERT_TRUE(back.open(QIODevice::WriteOnly));
        back.write(keyBytes);
    }
    {
        TGlobal g(path);
        EXPECT_EQ(g.str_pass, "123456abcdef");
        EXPECT_EQ(g.str_adminpass, "4711");
        EXPECT_TRUE(g.lostKeyMessage().isEmpty());
    }
    // Lost again: the password typed anew replaces the sealed one; the other stays lost.
    admin = line("str_adminpass");   // sealed anew (a fresh nonce) by the last save
    ASSERT_TRUE(QFile::remove(keyFile));
    {
        TGlobal g(path);
        g.str_pass = "neu123";
        EXPECT_FALSE(g.secretLost("str_pass"));
        EXPECT_EQ(g.unopenedSecrets(), QStringList{"str_adminpass"});
    }
    EXPECT_EQ(line("str_adminpass"), admin);
    TGlobal g(path);
    EXPECT_EQ(g.str_pass, "neu123");
    EXPECT_EQ(g.unopenedSecrets(), QStringList{"str_adminpass"});
    EXPECT_EQ(g.lostKeyMessage().split('\n').first(), "密钥文件丢失。");
}

// A key file that is there is never replaced: one that is not a key of this program is named
// at the start and left as it is, the sealed passwords stay in the settings file as they
// were, and a password typed anew is not written empty. A key others may read becomes the
// owner's alone and is used.
TEST(Settings, AWrongKeyFileIsReportedAndNeverReplaced) {
    struct Case {
        const char* what;
        std::function<void(const QString& keyFile, const QByteArray& key, const QString& dir)> make;
        const char* message;   // empty: the key is used
    };
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const Case cases[] = {
        {"empty", [&](const QString& k, const QByteArray&, const QString&) { write(k, {}); }, "实为 0 字节"},
        {"31 bytes", [&](const QString& k, const QByteArray& key, const QString&) { write(k, key.left(31)); }, "实为 31 字节"},
        {"longer", [&](const QString& k, const QByteArray& key, const QString&) { write(k, key + key); }, "实为 64 字节"},
        {"folder", [](const QString& k, const QByteArray&, const QString&) { ASSERT_TRUE(QDir().mkpath(k)); }, "是一个文件夹"},
        {"link", [&](const QString& k, const QByteArray&, const QString& d) {
             write(d + "/notes.txt", "the clerk's own notes");
             ASSERT_TRUE(QFile::link(d + "/notes.txt", k));
         }, "是一个链接"},
        {"link to a key", [&](const QString& k, const QByteArray& key, const QString& d) {
             write(d + "/elsewhere.key", key);
             ASSERT_TRUE(QFile::link(d + "/elsewhere.key", k));
         }, "是一个链接"},
        {"readable by all", [&](const QString& k, const QByteArray& key, const QString&) {
             write(k, key);
             QFile::setPermissions(k, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
                                          QFile::WriteOther);
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("jyclgl.ini");
        const QString keyFile = dir.filePath("jyclgl.key");
        {
            TGlobal g(path);
            g.str_pass = "123456abcdef";
        }
        QByteArray key;
        {
            QFile k(keyFile);
            ASSERT_TRUE(k.open(QIODevice::ReadOnly));
            key = k.readAll();
        }
        ASSERT_EQ(key.size(), 32);
        ASSERT_TRUE(QFile::remove(keyFile));
        c.make(keyFile, key, dir.path());
        auto snapshot = [&] {
            QStringList s;
            for (const QFileInfo& fi : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
                if (fi.fileName() == "jyclgl.ini") continue;   // compared line by line below
                QFile f(fi.absoluteFilePath());
                const QByteArray bytes = fi.isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                s << fi.fileName() + (fi.isSymLink() ? "->" + fi.symLinkTarget() : QString()) + ":" + bytes.toBase64();
            }
            return s;
        };
        const QString before = readAll(path);
        const QStringList files = snapshot();
        if (!*c.message) {
            {
                TGlobal g(path);
                EXPECT_EQ(g.str_pass, "123456abcdef");
                EXPECT_TRUE(g.lostKeyMessage().isEmpty()) << g.lostKeyMessage().toStdString();
            }
            EXPECT_EQ(QFileInfo(keyFile).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
            continue;
        }
        {
            TGlobal g(path);
            EXPECT_EQ(g.str_pass, "");
            const QString msg = g.lostKeyMessage();
            EXPECT_TRUE(msg.contains(keyFile)) << msg.toStdString();
            EXPECT_TRUE(msg.contains(QString::fromUtf8(c.message))) << msg.toStdString();
            g.strjczy = "zhang";
            g.str_mdbpass = "typed anew";   // cannot be sealed: not written, and not written empty
            EXPECT_FALSE(g.Save());
            EXPECT_TRUE(g.keyProblem().contains(QString::fromUtf8(c.message)));
        }
        const QString after = readAll(path);
        EXPECT_TRUE(after.contains("strjczy=zhang"));
        EXPECT_EQ(QString(after).replace("strjczy=zhang", "strjczy=admin"), before);
        EXPECT_FALSE(after.contains("typed anew"));
        EXPECT_EQ(snapshot(), files);
    }
}

// A settings file of the older program is GBK: it reads as GBK and is saved as UTF-8. A value
// that reads in no encoding is written back as the bytes it was, never as replacement marks.
TEST(Settings, AFileInAnotherEncodingReadsAndNothingUnreadableIsWritten) {
    const QByteArray gbkName = "\xBD\xDD\xD4\xAB\xCE\xEF\xC1\xF7\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE";   // 捷垣物流有限公司
    const QByteArray broken = "\xFF\xFE\x80 x \xC3";   // neither UTF-8 nor GBK
    struct Case {
        const char* what;
        QByteArray file;
        QString company;       // s_gsmc as read
        QByteArray savedLine;  // the s_gsdz line after the save at exit
    };
    const Case cases[] = {
        {"GBK", "[judge]\r\ns_gsmc=" + gbkName + "\r\ns_gsdz=\xB1\xB1\xBE\xA9\r\n", QStringLiteral("捷垣物流有限公司"),
         "s_gsdz=北京"},
        {"UTF-8 with GBK lines", "[judge]\ns_gsmc=捷垣物流有限公司\ns_gsdz=\xB1\xB1\xBE\xA9\n",
         QStringLiteral("捷垣物流有限公司"), "s_gsdz=北京"},
        {"unreadable value", "[judge]\ns_gsmc=" + gbkName + "\ns_gsdz=" + broken + "\n",
         QStringLiteral("捷垣物流有限公司"), "s_gsdz=" + broken},
        {"unreadable key part", "[judge]\ns_gsmc=" + gbkName + "\ns_gsdz\xFF=\xB1\xB1\xBE\xA9\ns_gsdz=" + broken + "\n",
         QStringLiteral("捷垣物流有限公司"), "s_gsdz=" + broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("jyclgl.ini");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        {
            TGlobal g(path);
            EXPECT_EQ(g.s_gsmc, c.company);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        EXPECT_TRUE(saved.contains("s_gsmc=" + c.company.toUtf8() + "\n")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("\n" + c.savedLine + "\n")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("\xEF\xBF\xBD")) << "replacement marks written";
        TGlobal again(path);
        EXPECT_EQ(again.s_gsmc, c.company);
    }
}

// --home without its folder is refused with the usage line, never taken as no --home.
TEST(Settings, HomeWithoutAFolderIsRefused) {
    for (const QStringList& args : {QStringList{"jyclgl", "--home"}, QStringList{"jyclgl", "--home", ""}}) {
        const AppPaths::Folders f = AppPaths::resolve(args, "/tmp/env-home", "/opt/jyclgl/bin", "/tmp/user");
        EXPECT_EQ(f.problem, AppPaths::kUsage);
        EXPECT_EQ(AppPaths::init(args, "/opt/jyclgl/bin"), AppPaths::kUsage);
    }
}

// The program folder is made owner-only, and what the program writes there is the clerk's
// alone; a folder that cannot be written is named with the reason, and nothing is made.
TEST(Settings, ProgramFolderIsTheClerksOwnOrNamedWithTheReason) {
    QTemporaryDir root;
    const QString file = root.filePath("a-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString readOnly = root.filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        QString folder;
        const char* reason;
    };
    QList<Case> cases = {
        {file, "这是一个文件，不是文件夹"},
        {file + "/sub/home", "a-file 是一个文件，不是文件夹"},
        {"/proc/jyclgl-home", "不能创建文件夹 /proc/jyclgl-home"},
    };
    if (geteuid() != 0) cases.append({readOnly, "不能写入（没有写入权限）"});   // an administrator writes anywhere
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString message = AppPaths::checkWritable(c.folder);
        EXPECT_TRUE(message.startsWith(QStringLiteral("程序文件夹 %1 不能使用：").arg(c.folder))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"a-file", "read-only"}));
    }

    const QString home = root.filePath("new/home");
    const mode_t old = ::umask(022);
    EXPECT_EQ(AppPaths::init({"jyclgl", "--home", home}, root.path()), QString());
    {
        TGlobal g(home + "/jyclgl.ini");
        g.str_pass = "secret";
        ASSERT_TRUE(g.Save());
    }
    QDir(home).mkpath("backup");
    {
        QFile made(home + "/backup/jyclgl.bak");
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ::umask(old);
    for (const QString& name : {QString(), QString("jyclgl.ini"), QString("jyclgl.key"), QString("backup/jyclgl.bak"), QString("backup")}) {
        SCOPED_TRACE(name.toStdString());
        const QFileInfo fi(home + "/" + name);
        ASSERT_TRUE(fi.exists());
        EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther), 0);
    }
}
