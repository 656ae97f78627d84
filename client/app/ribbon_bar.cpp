#include "client/app/ribbon_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRows = 3;

const QColor kPanelColours[] = {QColor(52, 101, 164), QColor(78, 154, 6),   QColor(143, 89, 2),
                                QColor(206, 92, 0),   QColor(117, 80, 123), QColor(92, 53, 102)};

// The ribbon's small images: a tile in the panel's colour with the command's first character.
QIcon glyphIcon(const QString& label, const QColor& colour) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.fillPath(path, colour);
    QFont f;
    f.setPixelSize(19);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QString trimmed = label.simplified();
    p.drawText(pm.rect(), Qt::AlignCenter, trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1));
    return QIcon(pm);
}

// The icon theme scripts/deps installs. It is named outright so the ribbon looks the same on
// every desktop and under a bare X server, where no platform theme says which one to use.
constexpr const char* kIconTheme = "Tango";

QIcon commandIcon(const QString& name, const QString& label, const QColor& colour) {
    static const bool themed = [] {
        // Platforms without a desktop theme (offscreen, some bare X sessions) search no system
        // folder at all; the data folders' icons are where the package puts the theme.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths << dir;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QString::fromLatin1(kIconTheme));
        return QIcon::hasThemeIcon(QStringLiteral("document-new"));
    }();
    if (themed && !name.isEmpty()) {
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) return icon;
    }
    // Without the theme a command still shows something that tells the buttons apart.
    return glyphIcon(label, colour);
}
} // namespace

RibbonBar::RibbonBar(const QString& category, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ribbon"));
    // No context menu anywhere on the ribbon.
    setContextMenuPolicy(Qt::PreventContextMenu);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ribbonHeader"));
    header->setStyleSheet(QStringLiteral("#ribbonHeader{background:#2b579a;}"
                                         "QLabel#ribbonCategory{background:#f3f3f3;color:#2b579a;"
                                         "padding:4px 18px;font-weight:bold;border-top-left-radius:3px;"
                                         "border-top-right-radius:3px;}"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(6, 4, 6, 0);
    auto* tab = new QLabel(category, header);
    tab->setObjectName(QStringLiteral("ribbonCategory"));
    hl->addWidget(tab);
    hl->addStretch(1);
    outer->addWidget(header);

    // Panels keep their full labels; a window narrower than the panels scrolls them sideways
    // instead of squeezing the buttons.
    body_ = new QFrame;
    body_->setObjectName(QStringLiteral("ribbonBody"));
    body_->setStyleSheet(QStringLiteral("#ribbonBody{background:#f3f3f3;border-bottom:1px solid #c8c8c8;}"));
    panelsRow_ = new QHBoxLayout(body_);
    panelsRow_->setContentsMargins(4, 4, 4, 2);
    panelsRow_->setSpacing(4);
    panelsRow_->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll_->setWidget(body_);
    outer->addWidget(scroll_);
}

void RibbonBar::fitHeight() {
    int h = body_->sizeHint().height();
    if (body_->minimumSizeHint().width() > scroll_->width()) h += scroll_->horizontalScrollBar()->sizeHint().height();
    scroll_->setFixedHeight(h);
}

void RibbonBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitHeight();
}

void RibbonBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fitHeight();
}

void RibbonBar::setApplicationCommand(int id) {
    auto* header = findChild<QWidget*>(QStringLiteral("ribbonHeader"));
    auto* app = new QToolButton(header);
    app->setObjectName(QStringLiteral("applicationButton"));
    app->setText(QStringLiteral("DOZUV"));
    app->setAutoRaise(true);
    app->setStyleSheet(QStringLiteral("QToolButton{color:white;font-weight:bold;padding:2px 10px;}"));
    connect(app, &QToolButton::clicked, this, [this, id] { emit command(id); });
    static_cast<QHBoxLayout*>(header->layout())->insertWidget(0, app);
}

void RibbonBar::addPanel(const QString& title) {
    ++panelIndex_;
    auto* panel = new QFrame(body_);
    panel->setObjectName(QStringLiteral("panel%1").arg(panelIndex_));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setStyleSheet(QStringLiteral("#%1{border-right:1px solid #d0d0d0;}").arg(panel->objectName()));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 2, 6, 0);
    v->setSpacing(0);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(2);
    grid_->setVerticalSpacing(0);
    v->addLayout(grid_);
    v->addStretch(1);
    auto* caption = new QLabel(title, panel);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color:#555;"));
    v->addWidget(caption);
    panelsRow_->insertWidget(panelsRow_->count() - 1, panel);
    cells_ = 0;
    currentPanel_ = title;
}

void RibbonBar::place(QWidget* w, int id) {
    // Small elements go down the rows of a column, then on to the next column.
    grid_->addWidget(w, cells_ % kRows, cells_ / kRows);
    ++cells_;
    order_.append(id);
    panels_.insert(id, currentPanel_);
}

QToolButton* RibbonBar::addButton(int id, const QString& label, const QString& iconName) {
    auto* b = new QToolButton(body_);
    b->setObjectName(QStringLiteral("cmd%1").arg(id));
    b->setText(label);
    b->setProperty("iconName", iconName);
    b->setIcon(commandIcon(iconName, label, kPanelColours[panelIndex_ % 6]));
    b->setIconSize(QSize(18, 18));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // Labels are never cut short; the ribbon is as wide as its panels need.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setProperty("panelIndex", panelIndex_);
    connect(b, &QToolButton::clicked, this, [this, id] { emit command(id); });
    buttons_.insert(id, b);
    images_.insert(id, 0);
    place(b, id);
    return b;
}

QLineEdit* RibbonBar::addEdit(int id, int width) {
    auto* e = new QLineEdit(body_);
    e->setObjectName(QStringLiteral("cmd%1").arg(id));
    e->setFixedWidth(width);
    edits_.insert(id, e);
    place(e, id);
    return e;
}

void RibbonBar::setText(int id, const QString& text) {
    if (auto* b = button(id)) b->setText(text);
}

QString RibbonBar::text(int id) const {
    if (auto* b = button(id)) return b->text();
    if (auto* e = edit(id)) return e->text();
    return {};
}

void RibbonBar::setSmallImage(int id, int image) {
    QToolButton* b = button(id);
    if (!b) return;
    images_.insert(id, image);
    // Image 0 is the button's own; any other is a warning sign that stands out.
    if (image == 0)
        b->setIcon(commandIcon(b->property("iconName").toString(), b->text(),
                               kPanelColours[b->property("panelIndex").toInt() % 6]));
    else
        b->setIcon(commandIcon(QStringLiteral("dialog-warning"), b->text(), QColor(204, 0, 0)));
}

int RibbonBar::smallImage(int id) const { return images_.value(id, -1); }
