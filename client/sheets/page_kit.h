#pragma once
// What the pages of the spreadsheet dialog share.
#include <QPushButton>
#include <functional>

#include "client/core/context.h"

namespace sheets {

inline core::ClientContext& ctx() { return core::clientContext(); }

// A push button that runs `run` when clicked.
inline QPushButton* button(QWidget* parent, const char* text, std::function<void()> run) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    QObject::connect(b, &QPushButton::clicked, parent, std::move(run));
    return b;
}

// Above this many rows an import or export shows its progress and can be cancelled.
inline constexpr int kProgressRows = 300;

} // namespace sheets
