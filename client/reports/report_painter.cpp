#include "client/reports/report_painter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>

namespace reportui {

QFont FontOf(const report::LogFont& f) {
    QFont font(QString::fromStdString(f.face()));
    // A negative height is the character height, a positive one the cell height; both are
    // close enough to a pixel size at the sizes reports use.
    font.setPixelSize(std::max(1, std::abs(f.height ? f.height : 12)));
    font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

QColor ColorOf(report::ColorRef c) { return QColor(report::RedOf(c), report::GreenOf(c), report::BlueOf(c)); }

report::ColorRef ColorRefOf(const QColor& c) { return report::Rgb(c.red(), c.green(), c.blue()); }

const QFontMetrics& Measurer::metrics(const report::DCell& c) {
    auto it = cache_.find(&c);
    if (it == cache_.end()) it = cache_.emplace(&c, QFontMetrics(FontOf(c.lfFont))).first;
    return it->second;
}

report::TextMeasure Measurer::measure() {
    return {[this](const std::string& t, const report::DCell& c) {
                return metrics(c).horizontalAdvance(QString::fromStdString(t));
            },
            [this](const report::DCell& c) { return metrics(c).height(); }};
}

namespace {

// Pieces of a text that each fit the width, broken at characters.
QStringList breakText(const QString& text, const QFontMetrics& fm, int width) {
    QStringList out;
    QString line;
    for (const QChar ch : text) {
        if (!line.isEmpty() && fm.horizontalAdvance(line + ch) > width) {
            out << line;
            line.clear();
        }
        line += ch;
    }
    if (!line.isEmpty()) out << line;
    return out;
}

} // namespace

void PaintItems(QPainter& p, const std::vector<report::DrawItem>& items, const std::vector<QImage>& images) {
    const report::DCell* lastCell = nullptr;
    QFont font;
    for (const report::DrawItem& d : items) {
        const report::DCell& c = *d.cell;
        const QRect r(d.rect.left, d.rect.top, d.rect.width(), d.rect.height());
        p.fillRect(r, ColorOf(c.crBack));
        if (d.showText && d.image >= 0) {
            if (d.image < static_cast<int>(images.size()) && !images[d.image].isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(r, images[d.image]);
            }
        } else if (d.showText && !d.text.empty()) {
            if (&c != lastCell) {
                font = FontOf(c.lfFont);
                p.setFont(font);
                lastCell = &c;
            }
            p.setPen(ColorOf(c.crText));
            const QString text = QString::fromStdString(d.text);
            const QRect inner = r.adjusted(1, 1, -1, -1);
            const QFontMetrics fm(font, p.device());
            if (d.wrap && fm.horizontalAdvance(text) > inner.width()) {
                int y = inner.top();
                for (const QString& piece : breakText(text, fm, std::max(1, inner.width()))) {
                    p.drawText(QRect(inner.left(), y, inner.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop, piece);
                    y += fm.height();
                }
            } else {
                const int h = c.nAlign == 1 ? Qt::AlignHCenter : c.nAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
                p.drawText(inner, h | Qt::AlignVCenter | Qt::TextSingleLine, text);
            }
        }
        p.setPen(QPen(Qt::black, 0));
        if (c.bBorderLeft) p.drawLine(r.topLeft(), QPoint(r.left(), r.bottom() + 1));
        if (c.bBorderTop) p.drawLine(r.topLeft(), QPoint(r.right() + 1, r.top()));
        if (c.bBorderRight) p.drawLine(QPoint(r.right() + 1, r.top()), QPoint(r.right() + 1, r.bottom() + 1));
        if (c.bBorderBottom) p.drawLine(QPoint(r.left(), r.bottom() + 1), QPoint(r.right() + 1, r.bottom() + 1));
    }
}

void PaintPages(QPainter& p, QPagedPaintDevice& device, report::PreviewModel& m, const std::vector<QImage>& images,
                int first, int last, double screenDpiX, double screenDpiY) {
    for (int page = first; page <= last; ++page) {
        if (page > first) device.newPage();
        p.save();
        p.scale(device.logicalDpiX() / screenDpiX, device.logicalDpiY() / screenDpiY);
        PaintItems(p, m.layoutPage(page), images);
        p.restore();
    }
}

} // namespace reportui
