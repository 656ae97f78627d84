#include "client/reports/report_export.h"

#include "client/excel/workbook.h"

namespace reportui {

bool ExportSheet(const report::SheetLayout& sheet, const QString& sheetName, const QString& path, QString& error,
                 QString* saved, bool* opened) {
    // Named after the report, so a workbook saved without a path gets a name a user recognises.
    Workbook x(sheetName.toStdString(), sheet.rowsAbove);
    x.SetFilePath("");
    x.SetSheetName(sheetName.toStdString());
    if (!x.InitExce()) {
        error = QStringLiteral("初始化Execl");
        return false;
    }
    x.SetNumberFormatLocal("@");
    x.SetFont("宋体", 1, 10);
    x.SetRowHigth(16);
    // Widths come in design pixels; a spreadsheet column is measured in characters of about 7.
    for (size_t c = 0; c < sheet.columnWidths.size(); ++c)
        x.SetColumnsWidth(1, static_cast<uint16_t>(c + 1), sheet.columnWidths[c] / 7.0);
    for (const report::SheetCell& c : sheet.cells) {
        const auto r1 = static_cast<uint16_t>(c.row + 1), c1 = static_cast<uint16_t>(c.col + 1);
        if (c.lastRow > c.row || c.lastCol > c.col)
            x.Mergeput(r1, c1, static_cast<uint16_t>(c.lastRow + 1), static_cast<uint16_t>(c.lastCol + 1), c.text);
        else
            x.SetItemVal(r1, c1, c.text);
    }
    const int ok = path.isEmpty() ? x.Show(1) : x.SaveAs(path.toStdString());
    if (saved) *saved = QString::fromStdString(x.savedPath());
    if (opened) *opened = ok != 0;
    if (!ok) error = QString::fromStdString(x.errorText());
    // Written but not opened (no spreadsheet program here) is still a saved file.
    return ok != 0 || !x.savedPath().empty();
}

} // namespace reportui
