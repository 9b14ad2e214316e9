/*
 * Flows items into lines that wrap at the available width. heightForWidth measures and setGeometry
 * places, both through arrange, so the height reported to the parent comes from the same line
 * breaking that positions the items. Items that report themselves empty, such as hidden widgets,
 * take no room. The list owns its items until takeAt hands one over.
 */
#include "core/ui/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

void FlowLayout::addLayout(QLayout* layout) {
    // Makes this layout the nested one's parent; addItem only records the pointer.
    addChildLayout(layout);
    addItem(layout);
}

QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::count() const { return int(m_items.size()); }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        if (width > 0) width += spacing();
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places (or only measures) the items in `rect`; returns the height used.
int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = qMax(0, spacing());
    int y = area.y();
    int lineHeight = 0;
    QList<QLayoutItem*> line;
    int x = area.x();

    auto finishLine = [&] {
        if (place) {
            int lx = area.x();
            for (QLayoutItem* item : line) {
                const QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
                const int w = qMin(s.width(), area.width());
                const int h = qMin(s.height(), lineHeight);
                // Centres the item in its line: height 20 in a line of 30 starts 5 lower.
                item->setGeometry(QRect(lx, y + (lineHeight - h) / 2, w, h));
                lx += w + gap;
            }
        }
        line.clear();
    };

    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint().expandedTo(item->minimumSize());
        // With width 200, gap 10 and items 90, 80 and 60 wide, the second ends at 180 and stays;
        // the third would end at 250 and wraps. An item too wide for the area takes an empty line
        // as it is, without a blank one before it.
        if (!line.isEmpty() && x + s.width() > area.x() + area.width()) {
            finishLine();
            y += lineHeight + gap;
            x = area.x();
            lineHeight = 0;
        }
        line << item;
        x += s.width() + gap;
        lineHeight = qMax(lineHeight, s.height());
    }
    // The loop finishes a line only when another item wraps, so the last line is still pending.
    finishLine();
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}
