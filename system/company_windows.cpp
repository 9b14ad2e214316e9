/*
 * Builds two settings windows, one for the company name and reminder days, one for the name,
 * address and telephone of the report header. Both fill their fields in the constructor and write
 * them back from the save button. The first stores its row in the database and then copies the
 * days into the settings file; the second works with the settings alone. Both save buttons call
 * save() inside Guarded, as the work behind them can fail with an exception.
 */
#include "system/company_windows.h"

#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/settings.h"
#include "core/textlimits.h"
#include "core/ui/widgetkit.h"
#include "system/company.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// By the time this is shown the new values are already set in memory, which is why they still hold
// for the current run.
const QString kSettingsNotWritten = QStringLiteral("设置文件无法写入，设置只在本次运行中有效！");

}  // namespace

TFormsygsmc::TFormsygsmc(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormsygsmc"));
    setWindowTitle(QStringLiteral("使用单位名称设置"));
    // CustomizeWindowHint drops the default title bar buttons, so the dialog has a title but no
    // close button. The user leaves with BitBtn2 or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(260);
    LimitToColumn(Edit1, QStringLiteral("cl_sygsmcb"), QStringLiteral("gsmc"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Keeps signs and letters out while typing but not a number above the limit, which
    // CheckCompanyRow catches on saving.
    InstallDigitsFilter(Edit2);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("使用本软件单位名称："), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("提前天数弹出到期提示："), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    auto* hint = new QLabel(QStringLiteral("提示：设置好参数后，退出软件再进入生效！"), this);
    hint->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(hint, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last because it needs both fields, and inside Guarded because the read can throw while
    // the window is still being constructed.
    Guarded([&] {
        const CompanyRow row = LoadCompanyRow();
        Edit1->setText(row.gsmc);
        Edit2->setText(row.fzr);
    });
}

// Writes the database row first and the settings file second. The two are not tied together: when
// the file fails, the row stays saved and the user sees the warning instead of the success
// message.
void TFormsygsmc::save() {
    // Tested here because CheckCompanyRow lets an empty name through.
    if (Edit1->text().isEmpty()) {
        Prompt::warning(QStringLiteral("单位名称不能为空！"));
        return;
    }
    const CompanyRow row{Edit1->text(), Edit2->text()};
    if (const QString refusal = CheckCompanyRow(row); !refusal.isEmpty()) {
        Prompt::warning(refusal);
        return;
    }
    SaveCompanyRow(row);
    // Comes after the row is stored, so an empty box stays an empty text in the table while the
    // field and the settings get "0".
    if (Edit2->text().isEmpty()) Edit2->setText(QStringLiteral("0"));
    Settings().str_tqs = Edit2->text();
    if (!Settings().Save()) {
        Prompt::warning(kSettingsNotWritten);
        return;
    }
    Prompt::info(QStringLiteral("保存成功"));
}

TFormgssz::TFormgssz(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormgssz"));
    setWindowTitle(QStringLiteral("运输单报表抬头设置"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));

    auto* group = new QGroupBox(QStringLiteral("运输单报表抬头设置"), this);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(300);
    Edit2 = new QLineEdit(group);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(group);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("公司名称"), group), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("公司地址"), group), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("公司电话"), group), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);

    // These header texts are separate from the company row: changing s_gsmc here leaves gsmc in
    // cl_sygsmcb as it was.
    Edit1->setText(Settings().s_gsmc);
    Edit2->setText(Settings().s_gsdz);
    Edit3->setText(Settings().s_gsdh);
}

// Sets all three values in memory before writing the file. Nothing is checked, so an empty field
// is stored as an empty text.
void TFormgssz::save() {
    Settings().s_gsmc = Edit1->text();
    Settings().s_gsdz = Edit2->text();
    Settings().s_gsdh = Edit3->text();
    if (!Settings().Save()) {
        Prompt::warning(kSettingsNotWritten);
        return;
    }
    Prompt::info(QStringLiteral("保存成功！"));
}
