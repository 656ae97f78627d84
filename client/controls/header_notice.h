#pragma once
// A line drawn above a list's column titles, such as the filter a record view shows, with a link
// at its right end ("清除筛选"). Kept beside the header control rather than in it: only record
// views use it.
#include <QRect>
#include <QString>

class TwoLevelHeader;

// Empty text removes the line; the header grows or shrinks by its height.
void SetHeaderNotice(TwoLevelHeader* header, const QString& text, const QString& link);
QString HeaderNotice(const TwoLevelHeader* header);
int HeaderNoticeHeight(const TwoLevelHeader* header); // 0 without a line
// Where the link is drawn, in the header viewport's coordinates; empty without a line.
QRect HeaderNoticeLinkRect(const TwoLevelHeader* header);
