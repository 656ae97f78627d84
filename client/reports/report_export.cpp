#include "client/reports/report_export.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace reportui {

bool ExportSheet(const report::SheetLayout& sheet, const QString& sheetName, const QString& path, QString& error) {
    const bool show = path.isEmpty();
    const QString file = show ? QDir::temp().filePath(QStringLiteral("report-%1.xlsx")
                                                          .arg(QDateTime::currentDateTime().toString("yyyyMMddHHmmss")))
                              : path;
    lxw_workbook* wb = workbook_new(file.toUtf8().constData());
    if (!wb) {
        error = QStringLiteral("初始化Execl");
        return false;
    }
    // Sheet names are at most 31 characters and may not hold some punctuation.
    QString name = sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31);
    for (const QChar bad : {'[', ']', ':', '*', '?', '/', '\\'}) name.replace(bad, QLatin1Char('_'));
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.toUtf8().constData());
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    format_set_font_name(text, "宋体");
    format_set_font_size(text, 10);
    format_set_border(text, LXW_BORDER_THIN);
    format_set_align(text, LXW_ALIGN_VERTICAL_CENTER);
    worksheet_set_default_row(ws, 16, LXW_FALSE);
    for (size_t c = 0; c < sheet.columnWidths.size(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), sheet.columnWidths[c] / 7.0,
                             text);
    for (const report::SheetCell& c : sheet.cells) {
        const std::string t = c.text;
        if (c.lastRow > c.row || c.lastCol > c.col)
            worksheet_merge_range(ws, c.row, static_cast<lxw_col_t>(c.col), c.lastRow,
                                  static_cast<lxw_col_t>(c.lastCol), t.c_str(), text);
        else
            worksheet_write_string(ws, c.row, static_cast<lxw_col_t>(c.col), t.c_str(), text);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        error = QStringLiteral("初始化Execl");
        return false;
    }
    if (show) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    return true;
}

} // namespace reportui
