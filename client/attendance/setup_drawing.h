#pragma once
// Drawing shared by the calendar and the scheduling grid: texts in "宋体" at a pixel height,
// on a transparent background, and colours kept as red | green << 8 | blue << 16.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

namespace setup {

inline QFont songti(int pixelHeight) {
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(pixelHeight);
    return f;
}

inline QColor colourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

inline void drawCentred(QPainter& g, const QRect& r, const QString& text, int height, const QColor& colour) {
    g.setFont(songti(height));
    g.setPen(colour);
    g.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

inline void drawLeft(QPainter& g, const QRect& r, const QString& text, int height) {
    g.setFont(songti(height));
    g.setPen(Qt::black);
    g.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// The pixel height at which text fits the width (at most `height`, at least 8), and whether it
// still needs two lines there. Names such as "NightTest" would otherwise be cut at the cell's edge.
inline int fittingHeight(const QString& text, int width, int height, bool* wrap = nullptr) {
    int h = height;
    while (h > 8 && QFontMetrics(songti(h)).horizontalAdvance(text) > width - 4) --h;
    if (wrap) *wrap = QFontMetrics(songti(h)).horizontalAdvance(text) > width - 4;
    return h;
}

// Centred like drawCentred, smaller where the text is wider than the cell, on two lines when even
// the smallest size does not fit.
inline void drawFitted(QPainter& g, const QRect& r, const QString& text, int height, const QColor& colour) {
    bool wrap = false;
    g.setFont(songti(fittingHeight(text, r.width(), height, &wrap)));
    g.setPen(colour);
    g.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | (wrap ? Qt::TextWrapAnywhere : Qt::TextSingleLine), text);
}

inline void drawLeftFitted(QPainter& g, const QRect& r, const QString& text, int height) {
    g.setFont(songti(fittingHeight(text, r.width() - 2, height)));
    g.setPen(Qt::black);
    g.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace setup
