#pragma once
// Writes the spreadsheet grid of a filled report to an .xlsx file and shows it.
#include <QString>

#include "client/core/report_fill.h"

namespace reportui {

// path empty: a file in the documents folder, opened with the desktop's application afterwards.
// False with the reason when nothing was written. `saved` is where the file went; `opened`
// false means it was written but no program on this desktop would open it.
bool ExportSheet(const report::SheetLayout& sheet, const QString& sheetName, const QString& path, QString& error,
                 QString* saved = nullptr, bool* opened = nullptr);

} // namespace reportui
