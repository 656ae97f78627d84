#pragma once
// Drawing a filled report page with QPainter, the same on screen, on a printer and in a PDF:
// the template's fonts and colours are converted here, and design pixels are mapped to the
// device by the ratio of its resolution to the screen's.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/core/report_fill.h"

namespace reportui {

QFont FontOf(const report::LogFont& f);
QColor ColorOf(report::ColorRef c);
report::ColorRef ColorRefOf(const QColor& c);

// Measures texts in the cells' fonts; one font per cell, built once.
class Measurer {
public:
    report::TextMeasure measure();

private:
    // Widths are summed per character: row heights need no shaping, and a large report
    // measures hundreds of thousands of texts.
    struct Font {
        QFontMetrics metrics;
        int ascii[128];
        std::unordered_map<char32_t, int> other;
    };
    Font& font(const report::DesignCell& c);
    int width(const std::string& text, const report::DesignCell& c);
    std::unordered_map<const report::DesignCell*, std::unique_ptr<Font>> cache_;
};

// Paints one page's items; the painter is already mapped to design pixels.
void PaintItems(QPainter& p, const std::vector<report::DrawItem>& items, const std::vector<QImage>& images);

// Prints pages first..last (1-based) on an open painter of a paged device, one device page per
// report page. The painter is scaled from the screen's resolution to the device's.
void PaintPages(QPainter& p, QPagedPaintDevice& device, report::PreviewModel& m, const std::vector<QImage>& images,
                int first, int last, double screenDpiX, double screenDpiY);

} // namespace reportui
