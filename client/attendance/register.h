#pragma once
// Offers the attendance dialogs to the ribbon and the attendance views' add/modify commands.
void registerAttendanceWindows();
