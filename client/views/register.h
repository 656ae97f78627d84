#pragma once
// Offers the record views and the "属性筛选" navigation page to the frame.
void registerViewsWindows();
