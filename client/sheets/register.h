#pragma once
// Offers the spreadsheet dialog to the record views and sets up the desktop hooks of workbooks.
void registerSheetsWindows();
