#pragma once
// Offers the report designer view, the report center and the SQL editor to the frame.
void registerReportsWindows();
