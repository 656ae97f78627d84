#pragma once
// Writes the spreadsheet grid of a filled report to an .xlsx file and shows it.
#include <QString>

#include "client/core/report_fill.h"

namespace reportui {

// path empty: a file in the temporary folder, opened with the desktop's application afterwards.
bool ExportSheet(const report::SheetLayout& sheet, const QString& sheetName, const QString& path, QString& error);

} // namespace reportui
