#include "client/shell/dialog_habits.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <memory>

namespace shell {

namespace {

QString& settingsPath() {
    static QString path;
    return path;
}
bool& remembering() {
    static bool on = false;
    return on;
}

std::unique_ptr<QSettings> openSettings() {
    if (!settingsPath().isEmpty()) return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DOZUV"),
                                       QStringLiteral("Client"));
}

// What the window frame adds around a title: buttons on one side, an icon on the other, and
// the " — DOZUV" the platform appends.
int titleWidth(const QWidget* w) {
    const QString shown = w->windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    return w->fontMetrics().horizontalAdvance(shown) + 140;
}

QComboBox* editableComboOf(QWidget* w) {
    for (int up = 0; w && up < 2; ++up, w = w->parentWidget())
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->isEditable()) return box;
    return nullptr;
}

// Whether the picker has just stepped over `typed` by itself: the cursor sits right behind
// that very separator at the start of a section.
bool steppedOver(QDateTimeEdit* edit, const QString& typed) {
    const QLineEdit* line = edit->findChild<QLineEdit*>();
    if (!line || typed.size() != 1 || typed[0].isLetterOrNumber()) return false;
    const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const QString text = line->text();
    return at > 0 && at <= text.size() && text[at - 1] == typed[0];
}

class DialogHabits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress: return keyPress(watched, static_cast<QKeyEvent*>(e));
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) shown(w);
            break;
        case QEvent::Hide:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) hidden(w);
            break;
        default: break;
        }
        return false;
    }

private:
    static bool keyPress(QObject* watched, QKeyEvent* k) {
        if (auto* edit = qobject_cast<QDateTimeEdit*>(watched))
            return !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && steppedOver(edit, k->text());
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        // The drop-down had the key first and took the entry; what reaches the dialog would
        // press its default button.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog) return false;
        QComboBox* box = editableComboOf(QApplication::focusWidget());
        return box && box->window() == dialog;
    }

    static void shown(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            widenForTitle(box);
            return;
        }
        const QString key = dialogSizeKey(w);
        if (key.isEmpty() || w->property("dozuvSized").toBool()) return;
        w->setProperty("dozuvSized", true);
        QSize size = w->size();
        if (remembering()) {
            const QSize saved = openSettings()->value(QStringLiteral("dialogs/") + key).toSize();
            if (saved.isValid()) size = saved;
        }
        size = size.expandedTo(w->minimumSizeHint()).expandedTo(QSize(titleWidth(w), 0));
        if (const QScreen* screen = w->screen()) size = size.boundedTo(screen->availableGeometry().size());
        size = size.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        if (size != w->size()) w->resize(size);
    }

    static void hidden(QWidget* w) {
        const QString key = dialogSizeKey(w);
        if (key.isEmpty() || !remembering() || !w->property("dozuvSized").toBool()) return;
        auto s = openSettings();
        s->setValue(QStringLiteral("dialogs/") + key, w->isMaximized() ? w->normalGeometry().size() : w->size());
    }

    // A message box sizes itself to its text; a short text under a long title gets the title cut
    // ("数据无…OZUV"). A spacer across the bottom makes it as wide as the title needs.
    static void widenForTitle(QMessageBox* box) {
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        if (!grid || box->property("dozuvWidened").toBool()) return;
        box->setProperty("dozuvWidened", true);
        grid->addItem(new QSpacerItem(std::min(titleWidth(box), 640), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
};

} // namespace

void installDialogHabits() {
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    installed = new DialogHabits(qApp);
    qApp->installEventFilter(installed);
}

void rememberDialogSizes(const QString& settingsFile) {
    settingsPath() = settingsFile;
    remembering() = true;
}
bool rememberingDialogSizes() { return remembering(); }

QString dialogSizeKey(const QWidget* dialog) {
    if (!qobject_cast<const QDialog*>(dialog) || qobject_cast<const QMessageBox*>(dialog)) return {};
    if (dialog->minimumSize() == dialog->maximumSize()) return {};
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    // Qt's own dialogs and plain QDialogs put together on the spot have no identity to keep.
    if (name.size() > 1 && name[0] == QLatin1Char('Q') && name[1].isUpper()) return {};
    return name;
}

} // namespace shell
