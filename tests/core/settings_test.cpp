#include "core/apppaths.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        {"install, JYCLGL_HOME", {"jyclgl", "--home"}, chosen, prefix + "/bin", chosen, prefix + "/share/jyclgl"},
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
