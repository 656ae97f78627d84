#include "client/reports/report_painter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>

#include <algorithm>
#include <array>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

Measurer::Font& Measurer::font(const report::DesignCell& c) {
    auto it = cache_.find(&c);
    if (it == cache_.end()) {
        auto f = std::unique_ptr<Font>(new Font{QFontMetrics(FontOf(c.lfFont)), {}, {}});
        for (int ch = 0; ch < 128; ++ch) f->ascii[ch] = f->metrics.horizontalAdvance(QChar(ch));
        it = cache_.emplace(&c, std::move(f)).first;
    }
    return *it->second;
}

int Measurer::width(const std::string& t, const report::DesignCell& c) {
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
    return {[this](const std::string& t, const report::DesignCell& c) { return width(t, c); },
            [this](const report::DesignCell& c) { return font(c).metrics.height(); }};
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

namespace {

QRect rectOf(const report::DrawItem& d) { return QRect(d.rect.left, d.rect.top, d.rect.width(), d.rect.height()); }

bool drawsContent(const report::DrawItem& d) { return d.showText && (d.image >= 0 || !d.text.empty()); }

// True when some item's area meets another's: then the order of the items decides what shows.
bool anyOverlap(const std::vector<report::DrawItem>& items) {
    std::vector<const report::DrawItem*> byTop;
    byTop.reserve(items.size());
    for (const auto& d : items) byTop.push_back(&d);
    std::sort(byTop.begin(), byTop.end(), [](auto* a, auto* b) { return a->rect.top < b->rect.top; });
    for (size_t i = 0; i < byTop.size(); ++i) {
        const QRect a = rectOf(*byTop[i]);
        for (size_t j = i + 1; j < byTop.size() && byTop[j]->rect.top <= a.bottom(); ++j)
            if (a.intersects(rectOf(*byTop[j]))) return true;
    }
    return false;
}

struct ItemPainter {
    QPainter& p;
    const std::vector<QImage>& images;
    const report::DesignCell* lastCell = nullptr;
    QFont font;
    QColor pen;
    // Backgrounds of rows stacked in one column are filled as one rectangle.
    QRect fill;
    report::ColorRef fillColor = 0;
    std::vector<std::array<int, 3>> vertical, horizontal;

    void background(const report::DrawItem& d) {
        const QRect r = rectOf(d);
        const report::ColorRef c = d.cell->crBack;
        if (!fill.isEmpty() && fillColor == c && fill.left() == r.left() && fill.right() == r.right() &&
            fill.bottom() + 1 == r.top()) {
            fill.setBottom(r.bottom());
            return;
        }
        flush();
        fill = r;
        fillColor = c;
    }
    void flush() {
        if (!fill.isEmpty()) p.fillRect(fill, ColorOf(fillColor));
        fill = QRect();
    }
    void content(const report::DrawItem& d) {
        const report::DesignCell& c = *d.cell;
        const QRect r = rectOf(d);
        if (d.image >= 0) {
            if (d.image < static_cast<int>(images.size()) && !images[d.image].isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(r, images[d.image]);
            }
            return;
        }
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
            // A single line that fits is placed by hand: drawing at a point skips the line
            // layout the rectangle form runs for every text, which is most of a page's cost.
            // A text that may not fit keeps the rectangle form, which clips it to the cell.
            Advances& a = advances(c);
            const qreal width = a.width(text);
            if (width + 1 < inner.width()) {
                const qreal x = c.nAlign == 1   ? inner.left() + (inner.width() - width) / 2
                                : c.nAlign == 2 ? inner.left() + inner.width() - width
                                                : inner.left();
                const qreal y = inner.top() + (inner.height() - (a.ascent + a.descent)) / 2 + a.ascent;
                p.drawText(QPointF(x, y), text);
            } else {
                const int h = c.nAlign == 1 ? Qt::AlignHCenter : c.nAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
                p.drawText(inner, h | Qt::AlignVCenter | Qt::TextSingleLine, text);
            }
        }
    }
    // Character advances of a cell's font on the device, summed per text: no shaping needed to
    // know where a line goes.
    struct Advances {
        QFontMetricsF metrics;
        qreal ascent, descent;
        std::unordered_map<char32_t, qreal> of;
        qreal width(const QString& t) {
            qreal w = 0;
            for (const char32_t ch : t.toUcs4()) {
                auto it = of.find(ch);
                if (it == of.end()) it = of.emplace(ch, metrics.horizontalAdvance(QString::fromUcs4(&ch, 1))).first;
                w += it->second;
            }
            return w;
        }
    };
    std::unordered_map<const report::DesignCell*, std::unique_ptr<Advances>> advanceCache;
    Advances& advances(const report::DesignCell& c) {
        auto& slot = advanceCache[&c];
        if (!slot) {
            QFontMetricsF m(font, p.device());
            slot.reset(new Advances{m, m.ascent(), m.descent(), {}});
        }
        return *slot;
    }
    void border(const report::DrawItem& d) {
        const report::DesignCell& c = *d.cell;
        const int L = d.rect.left, T = d.rect.top, R = d.rect.right, B = d.rect.bottom;
        if (c.bBorderLeft) vertical.push_back({L, T, B});
        if (c.bBorderRight) vertical.push_back({R, T, B});
        if (c.bBorderTop) horizontal.push_back({T, L, R});
        if (c.bBorderBottom) horizontal.push_back({B, L, R});
    }
    void borders() {
        // Borders go over every background.
        p.setPen(QPen(Qt::black, 0));
        p.drawLines(mergeLines(std::move(vertical), std::move(horizontal)));
    }
};

} // namespace

void PaintItems(QPainter& p, const std::vector<report::DrawItem>& items, const std::vector<QImage>& images) {
    ItemPainter ip{p, images};
    ip.vertical.reserve(items.size() * 2);
    ip.horizontal.reserve(items.size() * 2);
    if (anyOverlap(items)) {
        // A later cell's background may hide an earlier cell's text: keep the items' order.
        for (const auto& d : items) {
            ip.background(d);
            if (drawsContent(d)) {
                ip.flush();
                ip.content(d);
            }
            ip.border(d);
        }
        ip.flush();
    } else {
        // Cells apart from each other look the same in any order. All backgrounds first, then
        // all texts: a printer or PDF engine then changes its brush and pen once per page
        // instead of twice per cell, which halves what it writes and compresses.
        for (const auto& d : items) {
            ip.background(d);
            ip.border(d);
        }
        ip.flush();
        for (const auto& d : items)
            if (drawsContent(d)) ip.content(d);
    }
    ip.borders();
}

namespace {

// The PDF engine reads every finished page into a fresh buffer of tens of megabytes. With the
// C library's default limits that buffer is mapped, faulted in and handed back to the kernel
// once per page, which cost about a third of the printing time; keeping it in the heap
// costs at most that much memory after a print.
void keepPageBuffers() {
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

void PaintPages(QPainter& p, QPagedPaintDevice& device, report::PreviewModel& m, const std::vector<QImage>& images,
                int first, int last, double screenDpiX, double screenDpiY) {
    keepPageBuffers();
    for (int page = first; page <= last; ++page) {
        if (page > first) device.newPage();
        p.save();
        p.scale(device.logicalDpiX() / screenDpiX, device.logicalDpiY() / screenDpiY);
        PaintItems(p, m.layoutPage(page), images);
        p.restore();
    }
}

} // namespace reportui
