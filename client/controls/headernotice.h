#pragma once
// A line drawn above a list's column titles, such as the filter a record view shows, with a link
// at its right end ("清除筛选"). Kept beside the header control rather than in it: only record
// views use it.
#include <QRect>
#include <QString>

class DHeaderCtrl;

// Empty text removes the line; the header grows or shrinks by its height.
void SetHeaderNotice(DHeaderCtrl* header, const QString& text, const QString& link);
QString HeaderNotice(const DHeaderCtrl* header);
int HeaderNoticeHeight(const DHeaderCtrl* header); // 0 without a line
// Where the link is drawn, in the header viewport's coordinates; empty without a line.
QRect HeaderNoticeLinkRect(const DHeaderCtrl* header);
