/*
 * Builds the support window and carries out its two actions. The constructor creates the labels
 * and buttons, lays them out in a grid and connects each button; the two action buttons run their
 * method inside Guarded, while 返回 closes the window directly. Asking for an upgrade ends in a
 * message and touches no data. The repair of rights passes three gates in order: an
 * administrator's session, an accepted password dialog and a matching password. Only then does it
 * call into Rights.
 */
#include "system/support_window.h"

#include "core/apppaths.h"
#include "core/db/database.h"
#include "core/ui/guard.h"
#include "system/operators.h"
#include "system/operators_window.h"
#include "core/ui/prompt.h"
#include "core/rights.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TFormzxbz::TFormzxbz(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormzxbz"));
    setWindowTitle(QStringLiteral("在线技术支持"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64, 64));
    auto* title = new QLabel(kAppTitle, this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont f = title->font();
    // The size builds on the label's own font, so the title stays larger than the text around it:
    // a 9 point font gives 13.
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);

    auto* contacts = new QLabel(QStringLiteral("服务电话：请向本软件的提供单位索取\n"
                                               "即时通讯：请向本软件的提供单位索取\n"
                                               "电子邮件：请向本软件的提供单位索取"),
                                this);
    contacts->setObjectName(QStringLiteral("Label2"));
    auto* custom = new QLabel(QStringLiteral("需要按本单位业务定制修改的用户，请与软件提供单位联系。"), this);
    custom->setObjectName(QStringLiteral("Label3"));
    auto* site = new QLabel(QStringLiteral("开发商网站"), this);
    site->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(QStringLiteral("（由软件提供单位填写）"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);

    BitBtn6 = new QPushButton(QStringLiteral("自动升级"), this);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn3 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("解决全部没有权限功能"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    // An explicitly hidden child stays hidden when its parent is shown, so the button needs its
    // own show() to appear. It still has a grid cell and a connected handler.
    BitBtn4->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(title, 0, 1, 1, 3);
    grid->addWidget(contacts, 1, 1, 1, 3);
    grid->addWidget(custom, 2, 1, 1, 3);
    grid->addWidget(site, 3, 1);
    grid->addWidget(Edit1, 3, 2, 1, 2);
    grid->addWidget(BitBtn6, 4, 2);
    grid->addWidget(BitBtn3, 4, 3);
    grid->addWidget(BitBtn4, 5, 3);

    connect(BitBtn6, &QPushButton::clicked, this, [this] { Guarded([&] { checkForUpgrade(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([&] { repairRights(); }); });
}

void TFormzxbz::checkForUpgrade() {
    // The program does not upgrade itself and checks nothing: it says so, and how a new
    // version comes.
    Prompt::info(QStringLiteral("本程序没有在线升级功能，不会检查是否有新版本。\n"
                                "新版本由管理员按安装说明覆盖安装在旧版本上，"
                                "各操作员的设置、数据库和报表模板保持不变。"),
                 QStringLiteral("自动升级"));
}

void TFormzxbz::repairRights() {
    // The check runs at the click, before any password is asked for, so other operators never see
    // the dialog.
    if (!IsAdministrator()) {
        Prompt::info(QStringLiteral("您不是admin操作员，没有些功能！"));
        return;
    }
    TFormmmts dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The password is compared with the one kept for kAdminCode, whichever code the session runs
    // under. A mismatch ends the method before any right is touched.
    if (!Operators::passwordMatches(kAdminCode, dlg.Edit1->text())) {
        Prompt::info(QStringLiteral("密码不对！"));
        return;
    }
    try {
        Rights::repairAdministratorRights();
    } catch (const DbError&) {
        // As before a failed step ends the repair silently; the message follows anyway.
    }
    Prompt::info(QStringLiteral("设置成功，请退出软件，再进入！"));
}
