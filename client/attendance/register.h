#pragma once
// Offers the attendance forms to the record views.
void registerAttendanceWindows();
