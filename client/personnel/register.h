#pragma once
// Offers the employee editor and the personnel record forms to their views.
void registerPersonnelWindows();
