#include "client/reports/report_painter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>

#include <algorithm>
#include <array>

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

Measurer::Font& Measurer::font(const report::DCell& c) {
    auto it = cache_.find(&c);
    if (it == cache_.end()) {
        auto f = std::unique_ptr<Font>(new Font{QFontMetrics(FontOf(c.lfFont)), {}, {}});
        for (int ch = 0; ch < 128; ++ch) f->ascii[ch] = f->metrics.horizontalAdvance(QChar(ch));
        it = cache_.emplace(&c, std::move(f)).first;
    }
    return *it->second;
}

int Measurer::width(const std::string& t, const report::DCell& c) {
    Font& f = font(c);
    int w = 0;
    for (size_t i = 0; i < t.size();) {
        const unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0x80) {
            w += f.ascii[b];
            ++i;
            continue;
        }
        const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t cp = b & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < t.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        i += n;
        auto it = f.other.find(cp);
        if (it == f.other.end())
            it = f.other.emplace(cp, f.metrics.horizontalAdvance(QString::fromUcs4(&cp, 1))).first;
        w += it->second;
    }
    return w;
}

report::TextMeasure Measurer::measure() {
    return {[this](const std::string& t, const report::DCell& c) { return width(t, c); },
            [this](const report::DCell& c) { return font(c).metrics.height(); }};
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

namespace {

// Joins collinear segments that touch, so a column of rows draws its edges as a few long lines.
QVector<QLine> mergeLines(std::vector<std::array<int, 3>> vertical, std::vector<std::array<int, 3>> horizontal) {
    QVector<QLine> out;
    auto merge = [&](std::vector<std::array<int, 3>>& v, bool isVertical) {
        std::sort(v.begin(), v.end());
        for (size_t i = 0; i < v.size();) {
            const int at = v[i][0];
            int from = v[i][1], to = v[i][2];
            size_t j = i + 1;
            for (; j < v.size() && v[j][0] == at && v[j][1] <= to; ++j) to = std::max(to, v[j][2]);
            out.append(isVertical ? QLine(at, from, at, to) : QLine(from, at, to, at));
            i = j;
        }
    };
    merge(vertical, true);
    merge(horizontal, false);
    return out;
}

} // namespace

void PaintItems(QPainter& p, const std::vector<report::DrawItem>& items, const std::vector<QImage>& images) {
    const report::DCell* lastCell = nullptr;
    QFont font;
    QColor pen;
    std::vector<std::array<int, 3>> vertical, horizontal;
    vertical.reserve(items.size() * 2);
    horizontal.reserve(items.size() * 2);
    // Backgrounds of rows stacked in one column are filled as one rectangle.
    QRect fill;
    report::ColorRef fillColor = 0;
    auto flush = [&] {
        if (!fill.isEmpty()) p.fillRect(fill, ColorOf(fillColor));
        fill = QRect();
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const report::DrawItem& d = items[i];
        const report::DCell& c = *d.cell;
        const QRect r(d.rect.left, d.rect.top, d.rect.width(), d.rect.height());
        if (!fill.isEmpty() && fillColor == c.crBack && fill.left() == r.left() && fill.right() == r.right() &&
            fill.bottom() + 1 == r.top())
            fill.setBottom(r.bottom());
        else {
            flush();
            fill = r;
            fillColor = c.crBack;
        }
        // Text and pictures paint over the background, so it is filled first when they come.
        const bool drawsSomething = d.showText && (d.image >= 0 || !d.text.empty());
        if (drawsSomething) flush();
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
            const QColor want = ColorOf(c.crText);
            if (want != pen) {
                p.setPen(want);
                pen = want;
            }
            const QString text = QString::fromStdString(d.text);
            const QRect inner = r.adjusted(1, 1, -1, -1);
            if (d.wrap && QFontMetrics(font, p.device()).horizontalAdvance(text) > inner.width()) {
                const QFontMetrics fm(font, p.device());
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
        const int L = d.rect.left, T = d.rect.top, R = d.rect.right, B = d.rect.bottom;
        if (c.bBorderLeft) vertical.push_back({L, T, B});
        if (c.bBorderRight) vertical.push_back({R, T, B});
        if (c.bBorderTop) horizontal.push_back({T, L, R});
        if (c.bBorderBottom) horizontal.push_back({B, L, R});
    }
    flush();
    // Borders go over every background.
    p.setPen(QPen(Qt::black, 0));
    p.drawLines(mergeLines(std::move(vertical), std::move(horizontal)));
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
