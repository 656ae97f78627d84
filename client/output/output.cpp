/*
 * Sends every client message to the active output list when the frame has one, and otherwise to a
 * message box that a replaceable function can take over. install() connects the client context to
 * these routines, and sharedFont gives the pane and the controls their drawing font.
 */
#include "client/output/output.h"

#include <QApplication>
#include <QMessageBox>

#include "client/core/context.h"
#include "client/output/output_list.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace output {
namespace {
MessageBoxFn& boxFn() {
    // Built on first use; it stays empty until setMessageBox stores a function.
    static MessageBoxFn fn;
    return fn;
}
} // namespace

void setMessageBox(MessageBoxFn fn) { boxFn() = std::move(fn); }

void messageBox(const QString& text, QWidget* parent) {
    if (boxFn()) {
        boxFn()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void OutputMessage(int level, const QString& text) {
    const net::LevelStyle st = net::levelStyle(level);
    const QString prefix = QString::fromUtf8(st.prefix);
    // The pane is behind a modal form: the form shows the message too.
    shell::showInActiveForm(level, text);
    // The pane line reads "-->", then the level's prefix, then the text, drawn in the level's
    // colour.
    if (OutputList* list = OutputList::active()) {
        list->addLine("-->" + prefix + text, QColor(st.r, st.g, st.b));
        return;
    }
    // With no pane, success and info messages are dropped and only the other levels interrupt the
    // user with a box.
    if (level == net::MsgSuccess || level == net::MsgInfo) return;
    messageBox(prefix + text);
}

void ClearOutput() {
    if (OutputList* list = OutputList::active()) list->ClearOutput();
}

void install() {
    auto& ctx = core::clientContext();
    ctx.setOutput([](int level, const std::string& text) { OutputMessage(level, QString::fromStdString(text)); });
    ctx.clearOutput = [] { ClearOutput(); };
}

QFont sharedFont() {
    QFont f;
    // The face the layouts were drawn for, then what a Linux desktop has for Chinese text.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(12);
    return f;
}

} // namespace output
