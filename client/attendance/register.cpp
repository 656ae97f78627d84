#include "client/attendance/register.h"

// One registration per area of the attendance module.
void registerAttendanceSetup();

void registerAttendanceWindows() { registerAttendanceSetup(); }
