/*
 * Registers the spreadsheet dialog as a command and gives workbooks their desktop hooks: a
 * documents folder, a way to open a saved file, and a save dialog that asks for a path.
 */
#include "client/sheets/register.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include "client/excel/workbook.h"
#include "client/sheets/spreadsheet_dialog.h"
#include "client/shell/registry.h"
#include "client/views/record_view.h"

void registerSheetsWindows() {
    shell::registerCommand(CMD_EXPORT, OpenExcelDialog);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder is set only when the platform names one and it exists or can be made.
    if (!docs.isEmpty() && QDir().mkpath(docs)) Workbook::setDocumentDir(docs.toStdString());
    Workbook::setOpener([](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
    Workbook::setPathAsker([](const std::string& suggested) {
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("保存Excel文件"), QString::fromStdString(suggested),
                                            QStringLiteral("EXCEL文件(*.xlsx)"))
            .toStdString();
    });
}
