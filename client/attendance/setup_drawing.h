#pragma once
// Drawing shared by the calendar and the scheduling grid: texts in "宋体" at a pixel height,
// on a transparent background, and colours kept as red | green << 8 | blue << 16.
#include <QColor>
#include <QFont>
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

} // namespace setup
