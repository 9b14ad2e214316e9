#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line when the next item does not fit
// the width. An item may be a nested layout (a label with its box), so the pieces of one
// item always stay together on one line. Its preferred size is everything on one line; it
// can shrink to the widest single item, growing in height instead.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Adds a nested layout whose items move as one piece.
    void addLayout(QLayout* layout);
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
};
