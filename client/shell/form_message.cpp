#include "client/shell/form_message.h"

#include "client/shell/dialog_habits.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "net/message.h"

namespace shell {
namespace {
constexpr const char* kFieldLabel = "dozuvFieldLabel";
}

FormMessageLine::FormMessageLine(QWidget* form) : QLabel(form) {
    setObjectName(QStringLiteral("formMessageLine"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line of room from the start, so the form does not jump when the first message comes.
    setMinimumHeight(fontMetrics().height() + 4);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void FormMessageLine::showMessage(int level, const QString& text, QWidget* field) {
    const net::LevelStyle st = net::levelStyle(level);
    level_ = level;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(st.r, st.g, st.b));
    setPalette(pal);
    setText(QString::fromUtf8(st.prefix) + text);
    if (level != net::MsgError && level != net::MsgTip) return;
    if (!field) field = fieldNamedIn(window(), text);
    if (field) focusField(field);
}

void FormMessageLine::clearMessage() {
    level_ = 0;
    clear();
}

FormMessageLine* messageLineOf(const QWidget* form) {
    if (!form) return nullptr;
    for (FormMessageLine* l : form->findChildren<FormMessageLine*>())
        if (l->window() == form) return l;
    return nullptr;
}

FormMessageLine* addMessageLine(QWidget* form) {
    installDialogHabits();
    if (FormMessageLine* l = messageLineOf(form)) return l;
    auto* line = new FormMessageLine(form);
    QLayout* lay = form->layout();
    if (!lay) {
        // Children placed by hand (a painted grid, say): a layout now would stretch the line over
        // them, so the form grows by one line and the line sits in the new strip at its bottom.
        const QSize was = form->size();
        const int h = line->sizeHint().height() + 6;
        const QSize grown(was.width(), was.height() + h);
        if (form->minimumSize() == form->maximumSize())
            form->setFixedSize(grown);
        else
            form->resize(grown);
        line->setGeometry(8, was.height() + 3, std::max(0, was.width() - 16), h - 6);
        return line;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(lay)) {
        grid->addWidget(line, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    } else if (auto* box = qobject_cast<QBoxLayout*>(lay);
               box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addWidget(line);
    } else if (box) {
        // A row layout would put the line beside the fields: the row's items move into an inner
        // row, and the form's own layout turns into a column holding that row and the line.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(box->spacing());
        row->setDirection(box->direction());
        std::vector<int> stretches;
        while (box->count() > 0) {
            stretches.push_back(box->stretch(0));
            row->addItem(box->takeAt(0));
        }
        for (size_t i = 0; i < stretches.size(); ++i) row->setStretch(static_cast<int>(i), stretches[i]);
        box->setDirection(QBoxLayout::TopToBottom);
        box->addLayout(row, 1);
        box->addWidget(line);
    } else {
        qWarning("addMessageLine: %s has a layout that is neither a box nor a grid; place the line yourself",
                 form->metaObject()->className());
    }
    return line;
}

void markField(QWidget* w, const QString& label) { w->setProperty(kFieldLabel, label); }

QWidget* fieldNamedIn(const QWidget* form, const QString& text) {
    if (!form) return nullptr;
    QWidget* best = nullptr;
    qsizetype bestLen = 0;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form) continue;
        const QString label = w->property(kFieldLabel).toString();
        if (label.size() > bestLen && text.contains(label)) {
            best = w;
            bestLen = label.size();
        }
    }
    return best;
}

void focusField(QWidget* w) {
    if (!w) return;
    // Bring forward every page on the way up that hides the field.
    for (QWidget* child = w, *p = w->parentWidget(); p && child != w->window(); child = p, p = p->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(p)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(child) >= 0)
                tabs->setCurrentWidget(child);
            else if (stack->indexOf(child) >= 0)
                stack->setCurrentWidget(child);
        }
    }
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
}

FormMessageLine* activeFormLine() {
    for (QWidget* w = QApplication::activeModalWidget(); w; w = w->parentWidget()) {
        w = w->window();
        if (FormMessageLine* l = messageLineOf(w)) return l;
    }
    return nullptr;
}

bool showInActiveForm(int level, const QString& text) {
    if (level == net::MsgInfo) return false;
    FormMessageLine* line = activeFormLine();
    if (!line) return false;
    line->showMessage(level, text);
    return true;
}

} // namespace shell
