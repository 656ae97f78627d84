#include "client/sheets/register.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include "client/excel/excel.h"
#include "client/sheets/dlg_tpl_excel.h"
#include "client/shell/registry.h"
#include "client/views/qxbastview.h"

void registerSheetsWindows() {
    shell::registerCommand(CMD_EXPORT, OpenExcelDialog);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir().mkpath(docs)) Excel::setDocumentDir(docs.toStdString());
    Excel::setOpener([](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
    Excel::setPathAsker([](const std::string& suggested) {
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("保存Excel文件"), QString::fromStdString(suggested),
                                            QStringLiteral("EXCEL文件(*.xlsx)"))
            .toStdString();
    });
}
