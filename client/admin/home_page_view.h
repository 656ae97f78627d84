#pragma once
// "首页提醒": the reminder and statistics panels the server defines, stacked in a scrolling
// view. Each panel is a small table drawn by the view itself, with title buttons to collapse,
// expand and reload it.
#include <QAbstractScrollArea>
#include <QRect>
#include <vector>

#include "client/core/home_page.h"

class HomePageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HomePageView(QWidget* parent = nullptr);

    // Requests the modules and every panel's rows; false when the modules could not be had.
    bool reload();
    // The frame calls this after the same user logged in again.
    Q_INVOKABLE void reloadAfterLogin() { reload(); }
    void reloadPanel(int index);
    const std::vector<core::HomePanel>& panels() const { return m_panels; }
    // Title button `button` (1, 2, 4, 8) of a panel, as a click on it would.
    void clickButton(int panel, int button);
    // Where a shown title button sits (empty when the panel does not show it).
    QRect buttonRect(int panel, int button) const;
    QRect refreshRect() const { return m_refresh; }
    QSize contentSize() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void relayout();
    void drawPanel(QPainter& g, const core::HomePanel& p);
    QPoint toContent(QPoint viewportPos) const;
    // The row height of the panel under viewportPos (else of the first panel with rows).
    int rowStep(QPoint viewportPos) const;

    std::vector<core::HomePanel> m_panels;
    QSize m_content;
    QRect m_refresh;
    int m_hoverPanel = -1, m_hoverButton = -1;
    bool m_loaded = false;
    int m_wheel = 0; // wheel turn not yet worth a notch (fine-grained wheels and touchpads)
};

// Whether the logged-in user has any home-page panel (the view then opens after login).
bool HomePageHasPanels();
