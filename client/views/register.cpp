#include "client/views/register.h"

#include "client/shell/registry.h"
#include "client/views/filterpane.h"
#include "client/views/recordviews.h"

void registerViewsWindows() {
    for (const auto& v : recordViews())
        shell::registerView(QString::fromLatin1(v.className), [create = v.create](QWidget* parent) -> QWidget* {
            return create(parent);
        });
    for (const auto& v : recordViews()) shell::registerViewRight(QString::fromLatin1(v.className), v.viewType, 4);
    shell::registerNavigationPage(shell::FilterTab, [](QWidget* parent) -> QWidget* { return new FilterPane(parent); });
}
