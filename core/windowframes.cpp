#include "core/windowframes.h"

#include <QHash>

const std::vector<WindowFrameRow>& WindowFrames() {
    using F = WindowFrame;
    static const std::vector<WindowFrameRow> table = {
        // 基础数据管理: the master-data lists
        {QStringLiteral("TFormbmmc"), F::MaximisedBare},
        {QStringLiteral("TFormfymcgl"), F::Maximised},   // keeps the standard caption buttons
        {QStringLiteral("TFormsscdcx"), F::MaximisedBare},
        {QStringLiteral("TFormgbcx"), F::MaximisedBare},
        {QStringLiteral("TFormgsbmcx"), F::MaximisedBare},
        {QStringLiteral("TFormygcx"), F::MaximisedBare},
        {QStringLiteral("TFormjsycx"), F::MaximisedBare},
        {QStringLiteral("TFormwlcx"), F::MaximisedBare},
        {QStringLiteral("TFormykxx"), F::MaximisedBare},
        {QStringLiteral("TFormykczcx"), F::MaximisedBare},
        {QStringLiteral("TFormcldacx"), F::MaximisedBare},
        {QStringLiteral("TFormpjcx"), F::MaximisedBare},
        {QStringLiteral("TFormspxxcx"), F::MaximisedBare},
        {QStringLiteral("TFormgssz"), F::Standard},
        // 日常处理
        {QStringLiteral("TFormftgl"), F::MaximisedBare},
        {QStringLiteral("TFormclysgl"), F::MaximisedBare},
        {QStringLiteral("TFormcwszgl"), F::MaximisedBare},
        {QStringLiteral("TFormcwskgl"), F::MaximisedBare},
        {QStringLiteral("TFormfpgl"), F::Maximised},
        {QStringLiteral("TFormjyjlcx"), F::MaximisedBare},
        {QStringLiteral("TFormetcgl"), F::MaximisedBare},
        {QStringLiteral("TFormwbcx"), F::MaximisedBare},
        {QStringLiteral("TFormgfglcx"), F::MaximisedBare},
        {QStringLiteral("TFormwzjlcx"), F::MaximisedBare},
        {QStringLiteral("TFormsgcx"), F::MaximisedBare},
        {QStringLiteral("TFormnjcx"), F::MaximisedBare},
        {QStringLiteral("TFormbxcx"), F::MaximisedBare},
        {QStringLiteral("TFormbsjcx"), F::MaximisedBare},
        {QStringLiteral("TFormebcx"), F::MaximisedBare},
        {QStringLiteral("TFormltgl"), F::MaximisedBare},
        {QStringLiteral("TFormclgk"), F::MaximisedBare},
        {QStringLiteral("TFormsrcx"), F::Maximised},
        {QStringLiteral("TFormkhqkcx"), F::MaximisedBare},
        {QStringLiteral("TFormqktj"), F::Maximised},
        {QStringLiteral("TFormqtgl"), F::MaximisedBare},
        // 到期管理
        {QStringLiteral("TFormdqts"), F::Bare},
        // 查询统计报表管理
        {QStringLiteral("TFormclfymx"), F::MaximisedBare},
        {QStringLiteral("TFormfyhzcx"), F::MaximisedBare},
        {QStringLiteral("TFormsrtj"), F::Maximised},
        {QStringLiteral("TFormsrlrtj"), F::Maximised},
        {QStringLiteral("TFormbsjtj"), F::MaximisedBare},
        {QStringLiteral("TFormcljytj"), F::MaximisedBare},
        {QStringLiteral("TFormkjytj"), F::MaximisedBare},
        {QStringLiteral("TFormpjtj"), F::MaximisedBare},
        // 系统维护
        {QStringLiteral("Tuserfm"), F::Standard},
        {QStringLiteral("Tyhsqglfm"), F::Standard},
        {QStringLiteral("TFormxtbf"), F::FixedBare},
        {QStringLiteral("TFormcsh"), F::FixedBare},
        // 帮助
        {QStringLiteral("TFormzxbz"), F::Standard},
        {QStringLiteral("TFormgbtzcx"), F::MaximisedBare},
    };
    return table;
}

WindowFrame WindowFrameOf(const QString& windowClass) {
    static const QHash<QString, WindowFrame> byClass = [] {
        QHash<QString, WindowFrame> h;
        for (const WindowFrameRow& r : WindowFrames()) h.insert(r.window, r.frame);
        return h;
    }();
    return byClass.value(windowClass, WindowFrame::Standard);
}

bool HasCaptionButtons(WindowFrame frame) { return frame == WindowFrame::Standard || frame == WindowFrame::Maximised; }

bool IsMaximisedFrame(WindowFrame frame) {
    return frame == WindowFrame::Maximised || frame == WindowFrame::MaximisedBare;
}
