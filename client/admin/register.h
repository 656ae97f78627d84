#pragma once
// Offers the organization tree page, its editor and the choosers to the frame.
void registerAdminWindows();
