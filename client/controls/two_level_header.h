#pragma once
// Column header that draws two-level titles: "title|group" puts the title in the lower half
// and one group band over all adjacent columns of the same group.
#include <QColor>
#include <QHeaderView>

class TwoLevelHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TwoLevelHeader(QWidget* parent = nullptr);

    void SetHeight(int h);
    int height() const { return height_; }
    void SetTextColor(QColor c) { text_ = c; viewport()->update(); }
    void SetBkColor(QColor c) { bk_ = c; viewport()->update(); }
    void SetLineColor(QColor c) { line_ = c; viewport()->update(); }
    void SetRowNumber(bool on) { rowNumber_ = on; viewport()->update(); }
    bool rowNumber() const { return rowNumber_; }
    // All item titles joined by ","; count gets the number of items.
    QString GetTitles(int* count = nullptr) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int height_ = 35;
    QColor text_{0, 0, 0};
    QColor bk_{50, 120, 250};
    QColor line_{250, 250, 250};
    bool rowNumber_ = false;
};
