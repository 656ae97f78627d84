#pragma once
// Previewing a saved report, from the designer or the report center: its parameters first
// (the condition dialog when there are any), then the preview.
#include <QWidget>

namespace reportui {

// false when nothing was shown (a request failed or the user cancelled the parameters).
bool PreviewReport(QWidget* parent, int reportId);

} // namespace reportui
