#include "core/report/ui/reports.h"

#include "core/db/database.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/report/ui/reportdesigner.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reportpreview.h"
#include "core/report/ui/reportrender.h"
#include "core/session.h"
#include "core/settings.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

namespace Reports {

namespace {

struct Loaded {
    ReportTemplate tpl;
    ReportData data;
};

Loaded load(const QString& name) {
    Loaded l;
    l.tpl = ReportTemplates::loadNamed(name);
    l.data = ReportDataSets::read(l.tpl.datasets());
    return l;
}

}  // namespace

ReportContext context() {
    ReportContext c;
    if (const TGlobal* s = TGlobal::instance()) {
        c.gsmc = s->s_gsmc;
        c.gsdh = s->s_gsdh;
        c.gsdz = s->s_gsdz;
    }
    c.companyName = CompanyName;
    c.printDate = QDate::currentDate();
    return c;
}

ReportDocument prepare(const QString& name) {
    const Loaded l = load(name);
    return LayoutReport(l.tpl, l.data, context());
}

ReportPreview* preview(const QString& name, QWidget* parent) {
    try {
        const Loaded l = load(name);
        return preview(l.tpl, l.data, parent);
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    } catch (const DbError& e) {
        Prompt::error(e.message());
    }
    return nullptr;
}

ReportPreview* preview(const ReportTemplate& tpl, const ReportData& data, QWidget* parent) {
    // The preview open for each window: a second 打印预览 of that window takes its place.
    static QHash<QWidget*, QPointer<ReportPreview>> open;
    try {
        // Opened from a modal dialog, the preview is modal in its turn: it stays in front of
        // the dialog and the main window until it is closed, also when a message of its own
        // (an export's) has closed and the window system hands the focus on.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !parent) parent = modal;
        if (!parent) parent = QApplication::activeWindow();
        auto* w = new ReportPreview(tpl, data, context(), parent);
        if (modal) w->setWindowModality(Qt::ApplicationModal);
        if (parent) {
            const bool known = open.contains(parent);
            QPointer<ReportPreview>& before = open[parent];
            if (before) {
                w->setGeometry(before->geometry());
                if (before->isMaximized()) w->setWindowState(Qt::WindowMaximized);
                before->close();
            }
            before = w;
            if (!known) QObject::connect(parent, &QObject::destroyed, [parent] { open.remove(parent); });
        }
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
    return nullptr;
}

bool printDirect(const QString& name, QPrinter* printer) {
    try {
        const ReportDocument doc = prepare(name);
        QPrinter defaultPrinter(QPrinter::HighResolution);
        QPrinter* target = printer;
        if (!target) {
            if (QPrinterInfo::defaultPrinter().isNull()) {
                Prompt::error(QStringLiteral("没有找到默认打印机，不能直接打印。"));
                return false;
            }
            target = &defaultPrinter;
        }
        ReportRender::setupPrinter(*target, doc.page);
        QString error;
        if (!ReportRender::print(doc, *target, &error)) {
            Prompt::error(error);
            return false;
        }
        return true;
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    } catch (const DbError& e) {
        Prompt::error(e.message());
    }
    return false;
}

ReportDesigner* design(const QString& name, QWidget* parent) {
    try {
        auto* w = new ReportDesigner(ReportTemplates::loadNamed(name), parent);
        w->show();
        return w;
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
    return nullptr;
}

}  // namespace Reports

// The preview of a fixed form (core/report/reportforms.h) lives with the other windows of
// the engine; the forms themselves are widget-free.
ReportPreview* FixedForms::preview(const ReportTemplate& form, const Query& rows, QWidget* parent) {
    ReportData data;
    data.add(ReportData::fromQuery(kDataSet, rows));
    return Reports::preview(form, data, parent);
}
