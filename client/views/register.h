#pragma once
// Offers the record views and the "属性筛选" and "报表功能" navigation pages to the frame.
void registerViewsWindows();
