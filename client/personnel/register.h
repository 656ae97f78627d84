#pragma once
// Offers the employee editor to the employee view.
void registerPersonnelWindows();
