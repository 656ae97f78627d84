#pragma once
// Qt's own texts (message box buttons, file dialogs, their error messages) in Chinese, like
// every text of the client. The catalogues come from Debian's Qt translations package.
class QCoreApplication;

// Loads Qt's Chinese catalogues into app; false when they are not installed (the standard texts
// then stay English, nothing else changes).
bool installQtChineseTranslations(QCoreApplication* app);
