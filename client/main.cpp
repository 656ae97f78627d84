// dozuv-client: every module offers its windows to the frame before anyone logs in.
#include "client/app/client_app.h"

#if DOZUV_HAVE_CONTROLS && __has_include("client/controls/register.h")
#include "client/controls/register.h"
// Defined only when the build enables the module and its header exists, so a build without that
// module still compiles and main skips its registration call.
#define DOZUV_REGISTER_CONTROLS 1
#endif
#if DOZUV_HAVE_VIEWS && __has_include("client/views/register.h")
#include "client/views/register.h"
#define DOZUV_REGISTER_VIEWS 1
#endif
#if DOZUV_HAVE_ADMIN && __has_include("client/admin/register.h")
#include "client/admin/register.h"
#define DOZUV_REGISTER_ADMIN 1
#endif
#if DOZUV_HAVE_PERSONNEL && __has_include("client/personnel/register.h")
#include "client/personnel/register.h"
#define DOZUV_REGISTER_PERSONNEL 1
#endif
#if DOZUV_HAVE_SHEETS && __has_include("client/sheets/register.h")
#include "client/sheets/register.h"
#define DOZUV_REGISTER_SHEETS 1
#endif
#if DOZUV_HAVE_ATTENDANCE && __has_include("client/attendance/register.h")
#include "client/attendance/register.h"
#define DOZUV_REGISTER_ATTENDANCE 1
#endif
#if DOZUV_HAVE_PAYROLL && __has_include("client/payroll/register.h")
#include "client/payroll/register.h"
#define DOZUV_REGISTER_PAYROLL 1
#endif
#if DOZUV_HAVE_DORMITORY && __has_include("client/dormitory/register.h")
#include "client/dormitory/register.h"
#define DOZUV_REGISTER_DORMITORY 1
#endif
#if DOZUV_HAVE_REPORTS && __has_include("client/reports/register.h")
#include "client/reports/register.h"
#define DOZUV_REGISTER_REPORTS 1
#endif

int main(int argc, char** argv) {
    // Printing the options must work without a display.
    for (int i = 1; i < argc; ++i) {
        // Each argument is compared as raw bytes before any Qt application object exists.
        const QByteArray a(argv[i]);
        // This must happen before ClientApp is constructed, because Qt picks its platform plugin
        // when the application object is built; the offscreen platform lets a help request print
        // its text on a machine with no display.
        if (a == "-h" || a == "--help" || a == "--help-all" || a == "-?") qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ClientApp app(argc, argv);
    // Modules register after option parsing and before InitInstance, each behind its own switch,
    // so every built module adds its windows in this fixed order.
    app.parseOptions();
#if DOZUV_REGISTER_CONTROLS
    registerControlsWindows();
#endif
#if DOZUV_REGISTER_VIEWS
    registerViewsWindows();
#endif
#if DOZUV_REGISTER_ADMIN
    registerAdminWindows();
#endif
#if DOZUV_REGISTER_PERSONNEL
    registerPersonnelWindows();
#endif
#if DOZUV_REGISTER_SHEETS
    registerSheetsWindows();
#endif
#if DOZUV_REGISTER_ATTENDANCE
    registerAttendanceWindows();
#endif
#if DOZUV_REGISTER_PAYROLL
    registerPayrollWindows();
#endif
#if DOZUV_REGISTER_DORMITORY
    registerDormitoryWindows();
#endif
#if DOZUV_REGISTER_REPORTS
    registerReportsWindows();
#endif
    // A false InitInstance ends the program with status 0 without entering the event loop.
    if (!app.InitInstance()) return 0;
    return app.exec();
}
