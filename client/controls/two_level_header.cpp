/*
 * Draws a horizontal header in which "title|group" sections show their title in the lower half and
 * share one group band above adjacent sections of the same group. It can also show a notice strip
 * with a link across the top, and a sort triangle taken from a RowTableModel's table. The notice
 * text and link are stored as dynamic properties on the header. The free functions read and write
 * those properties, and TwoLevelHeader's sizeHint and paintEvent consult them on every call.
 * Setting a notice fixes the header height at the base height plus the strip and asks the parent
 * view to lay out again; painting then moves every title down by the strip.
 */
#include "client/controls/two_level_header.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPaintEvent>
#include <algorithm>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include "client/controls/header_notice.h"
#include "client/controls/row_table_model.h"

namespace {
// Height in pixels of the notice strip. It is added to the header height while a notice is set,
// and it is also the height of the link rectangle.
constexpr int kNoticeHeight = 20;
// Names of the dynamic properties that hold the notice text and its link text on the header.
const char* const kNotice = "dozuvHeaderNotice";
const char* const kNoticeLink = "dozuvHeaderNoticeLink";
} // namespace

void SetHeaderNotice(TwoLevelHeader* header, const QString& text, const QString& link) {
    // Returns at once when the text is unchanged, so a call that only changes the link keeps the
    // old link.
    if (!header || HeaderNotice(header) == text) return;
    header->setProperty(kNotice, text);
    header->setProperty(kNoticeLink, link);
    // header->height() is the class's own base height (height_), not the widget height. With the
    // default 35 and a notice, h is 35 + 20 = 55; an empty text gives strip 0 and brings the
    // height back to 35.
    const int h = header->height() + HeaderNoticeHeight(header);
    header->setMinimumHeight(h);
    header->setMaximumHeight(h);
    header->updateGeometry();
    // The view lays its rows out under the header again.
    if (auto* view = qobject_cast<QAbstractItemView*>(header->parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries", Qt::QueuedConnection);
    // Repaints so the strip appears or disappears without waiting for another event.
    header->viewport()->update();
}

QString HeaderNotice(const TwoLevelHeader* header) { return header ? header->property(kNotice).toString() : QString(); }

int HeaderNoticeHeight(const TwoLevelHeader* header) { return HeaderNotice(header).isEmpty() ? 0 : kNoticeHeight; }

// The link box is as wide as the link text in the 12-pixel font plus 12 pixels, sits against the
// viewport's right edge and spans the strip's height. Its x is clamped at 0 when the box is wider
// than the viewport. Without a notice the result is an empty rect, whose width 0 paintEvent relies
// on.
QRect HeaderNoticeLinkRect(const TwoLevelHeader* header) {
    if (!HeaderNoticeHeight(header)) return {};
    const QString link = header->property(kNoticeLink).toString();
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    const int w = QFontMetrics(f).horizontalAdvance(link) + 12;
    const int right = header->viewport()->width();
    return QRect(std::max(0, right - w), 0, w, kNoticeHeight);
}

TwoLevelHeader::TwoLevelHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumHeight(height_);
}

void TwoLevelHeader::SetHeight(int h) {
    // Heights below 11 are ignored and leave the header unchanged.
    if (h < 11) return;
    height_ = h;
    setMinimumHeight(h);
    setMaximumHeight(h);
    updateGeometry();
}

QSize TwoLevelHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // Reports the base height plus the strip, so layouts reserve room for the notice.
    s.setHeight(height_ + HeaderNoticeHeight(this));
    return s;
}

// Titles come in visual order and hidden sections are included. Without a model the result is an
// empty string and the count is 0.
QString TwoLevelHeader::GetTitles(int* n) const {
    QStringList t;
    if (model())
        for (int i = 0; i < count(); ++i) t << model()->headerData(logicalIndex(i), Qt::Horizontal).toString();
    if (n) *n = t.size();
    return t.join(',');
}

// Everything is painted into an off-screen pixmap filled with the background colour, then copied
// to the viewport in one draw at the end.
void TwoLevelHeader::paintEvent(QPaintEvent*) {
    QPixmap buffer(viewport()->size());
    buffer.fill(bk_);
    QPainter p(&buffer);
    QFont big(QStringLiteral("SimSun"));
    big.setPixelSize(14);
    QFont small = big;
    small.setPixelSize(12);
    // The notice line, when there is one, sits over the titles, which move down by its height.
    const int strip = HeaderNoticeHeight(this);
    if (strip) {
        const QRect line(0, 0, viewport()->width(), strip);
        p.fillRect(line, QColor(255, 244, 200));
        const QRect link = HeaderNoticeLinkRect(this);
        p.setFont(small);
        p.setPen(QColor(90, 60, 0));
        // The notice text is elided to the width left of the link, minus 6-pixel margins on both
        // sides.
        p.drawText(line.adjusted(6, 0, -link.width() - 6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(small).elidedText(HeaderNotice(this), Qt::ElideRight, line.width() - link.width() - 12));
        p.setPen(QColor(0, 70, 200));
        QFont underlined = small;
        underlined.setUnderline(true);
        p.setFont(underlined);
        p.drawText(link, Qt::AlignCenter | Qt::TextSingleLine, property(kNoticeLink).toString());
        // After this translate, y 0 is the strip's bottom edge. All later drawing therefore uses
        // h, the height below the strip.
        p.translate(0, strip);
    }
    const int h = viewport()->height() - strip;
    QString group;
    QRect groupRect;
    // group, groupRect and open describe the band being collected: its name and the rect spanning
    // its sections so far.
    bool open = false;

    auto separator = [&](int x, int top) {
        p.setPen(line_);
        p.drawLine(x, top, x, h - 2);
    };
    // Draws the pending band in the upper half of the collected rect, adds bottom and right border
    // lines, then clears open. Does nothing when no band is open.
    auto closeGroup = [&] {
        if (!open) return;
        QRect band = groupRect;
        band.setBottom(band.top() + band.height() / 2);
        p.setFont(small);
        p.setPen(text_);
        p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, group);
        p.setPen(line_);
        p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
        p.drawLine(band.right(), band.top(), band.right(), band.bottom());
        open = false;
    };

    int n = count();
    for (int v = 0; v < n; ++v) {
        int li = logicalIndex(v);
        // Hidden sections do not end a band, so visible sections of the same group on both sides
        // of a hidden one share a single band.
        if (isSectionHidden(li)) continue;
        QRect r(sectionViewportPosition(li), 0, sectionSize(li), h);
        // With row numbers on, logical section 0 gives its left 31 pixels to a "行" cell with its
        // own separator, and its title is drawn in the rest.
        if (rowNumber_ && li == 0) {
            p.setFont(small);
            p.setPen(text_);
            p.drawText(QRect(r.left(), 0, 31, h), Qt::AlignCenter, QStringLiteral("行"));
            p.setPen(line_);
            p.drawLine(r.left() + 31, 2, r.left() + 31, h - 2);
            r.setLeft(r.left() + 31);
        }
        QString title = model() ? model()->headerData(li, Qt::Horizontal).toString() : QString();
        int bar = title.indexOf('|');
        // A plain title ends any open band and is drawn centred over the full height, with a
        // separator from the top.
        if (bar < 0) {
            closeGroup();
            p.setFont(big);
            p.setPen(text_);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, title);
            separator(r.right(), 2);
        } else {
            // For "A|G", A is drawn in the lower half and G becomes the group. If it matches the
            // open band, the band grows to this section's right edge; otherwise the previous band
            // is drawn and a new one begins.
            QString sub = title.left(bar), grp = title.mid(bar + 1);
            QRect lower = r;
            lower.setTop(h / 2);
            p.setFont(small);
            p.setPen(text_);
            p.drawText(lower, Qt::AlignCenter | Qt::TextSingleLine, sub);
            if (open && grp == group) {
                groupRect.setRight(r.right());
            } else {
                closeGroup();
                group = grp;
                groupRect = r;
                open = true;
            }
            // The separator only spans the lower half, so the band above stays undivided.
            separator(r.right(), h / 2);
        }
        // The last visual section closes its band and draws a full-height separator at its right
        // edge.
        if (v == n - 1) {
            closeGroup();
            separator(r.right(), 2);
        }
    }
    // Also closes a band that is still open when the last visual section was hidden and skipped.
    closeGroup();
    // The sorted column carries a small triangle: up for ascending (or shorter first), down
    // for descending (or longer first).
    if (auto* m = qobject_cast<RowTableModel*>(model()); m && m->table().sortedColumn() >= 0) {
        const int li = m->table().sortedColumn();
        if (li < count() && !isSectionHidden(li)) {
            const int right = sectionViewportPosition(li) + sectionSize(li) - 6;
            const int mid = h - 8;
            // An even sortedState draws an up triangle, an odd one a down triangle. The triangle
            // is 8 pixels wide, ends 6 pixels before the section's right edge and is centred about
            // 8 pixels above the bottom.
            const bool up = m->table().sortedState() % 2 == 0;
            const QPolygon tri = up ? QPolygon({QPoint(right - 8, mid + 2), QPoint(right, mid + 2), QPoint(right - 4, mid - 3)})
                                    : QPolygon({QPoint(right - 8, mid - 3), QPoint(right, mid - 3), QPoint(right - 4, mid + 2)});
            p.setPen(Qt::NoPen);
            p.setBrush(text_);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawPolygon(tri);
        }
    }
    // The painter on the pixmap is ended before the pixmap is drawn to the screen.
    p.end();
    QPainter screen(viewport());
    screen.drawPixmap(0, 0, buffer);
}
