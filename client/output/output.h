#pragma once
// Where every message of the client goes: the output pane once the frame has made one, a
// message box before that. Message boxes are routed through one replaceable routine so tests can
// read them instead of blocking on them.
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace output {

// Shows a message to the user and waits for OK.
using MessageBoxFn = std::function<void(QWidget* parent, const QString& text)>;
void setMessageBox(MessageBoxFn fn); // an empty function restores the real message box
void messageBox(const QString& text, QWidget* parent = nullptr);

// The pane's line when a pane exists; otherwise a message box for levels 1-3, nothing for 4-5.
// A modal form in front with a message line shows it too (see client/shell/form_message.h).
void OutputMessage(int level, const QString& text);
// Empties the pane; nothing when there is no pane or it is already empty.
void ClearOutput();

// Routes core::clientContext()'s messages and its clearOutput here.
void install();

// The small font the custom controls and the pane draw with.
QFont sharedFont();

} // namespace output
