#include "client/app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtChineseTranslations(QCoreApplication* app) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Dates, numbers and the calendar popups speak the same language as the rest.
    QLocale::setDefault(chinese);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qtbase carries the widgets' texts; qt is the umbrella catalogue some distributions ship
    // instead.
    for (const char* catalogue : {"qtbase", "qt"}) {
        auto* t = new QTranslator(app);
        if (t->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), dir)) {
            app->installTranslator(t);
            any = true;
        } else {
            delete t;
        }
    }
    return any;
}
