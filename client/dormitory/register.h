#pragma once
// Offers the dormitory windows to the frame and the record views.
void registerDormitoryWindows();
