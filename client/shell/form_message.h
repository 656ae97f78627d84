#pragma once
// The message line of a modal form.
//
// While a modal form is open the output pane sits behind it, so a message written there looks
// to the user like "保存 does nothing". Every modal form therefore gets a line at its bottom
// that repeats the latest error, tip or success the client writes while that form is in front,
// and the field the message is about takes the focus.
//
// How a form adopts it (three lines, nothing else to call):
//
//     auto* lay = new QVBoxLayout(this);            // or a QGridLayout
//     ...fields and buttons...
//     shell::addMessageLine(this);                  // appended below everything else
//     shell::markField(m_name, QStringLiteral("姓名"));   // for each field messages name
//
// Then report as usual — core::clientContext().OutputMessage(...), a request routine's own
// reports, output::OutputMessage(...): the output routine hands every message to
// showInActiveForm(), which finds the modal form in front (or, while a message box or a chooser
// is in front of it, the nearest form below with a line) and shows the message there too. The
// pane still gets it. A form laid out as a row keeps its row above the line; a form that knows
// the field at fault without naming it in the text calls focusField() after reporting.
//
// Which field: among the form's marked fields, the one whose label occurs in the text, the
// longest label winning ("紧急联系人姓名" over "姓名"); only errors and tips move the focus.
// A field on a hidden tab page brings its page forward first.
#include <QLabel>
#include <QString>

namespace shell {

class FormMessageLine : public QLabel {
    Q_OBJECT
public:
    // The line belongs to form (the window it will sit in); placing it is the caller's business.
    explicit FormMessageLine(QWidget* form);

    // Shows the message with its level's prefix and colour. field (or, when null, the marked
    // field the text names) takes the focus for errors and tips.
    void showMessage(int level, const QString& text, QWidget* field = nullptr);
    void clearMessage();
    int level() const { return level_; }      // 0 while empty
    QString message() const { return text(); } // as shown, prefix included

private:
    int level_ = 0;
};

// Appends a line to form's vertical box or grid layout (spanning all columns), or below the
// row of a row layout, and returns it;
// returns the existing line when form already has one. A form whose children are placed by hand
// (no layout) grows by one line and gets the line in that strip.
FormMessageLine* addMessageLine(QWidget* form);
// The line that belongs to form itself (not to a dialog opened from it), or nullptr.
FormMessageLine* messageLineOf(const QWidget* form);

// Tells the message line that messages containing label are about w.
void markField(QWidget* w, const QString& label);
// The marked field of form whose label the text names (longest label wins), or nullptr.
QWidget* fieldNamedIn(const QWidget* form, const QString& text);
// Puts the focus on w, bringing forward the tab pages that hide it.
void focusField(QWidget* w);

// The line of the modal form in front, or nullptr when no modal form with a line is open.
FormMessageLine* activeFormLine();
// Shows a message in the modal form in front; false when there is none or the level is one the
// line leaves to the pane (information). Called by the output routine for every message.
bool showInActiveForm(int level, const QString& text);

} // namespace shell
