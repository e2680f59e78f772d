#pragma once

// Rows and columns laid out on a widget with a spacing and margins, the way every panel here
// builds its stacks.

#include <QBoxLayout>
#include <QMargins>

struct BoxLayout {
    static QHBoxLayout* row(QWidget* owner, int spacing, QMargins margins = {})
    {
        auto* layout = new QHBoxLayout(owner);
        layout->setSpacing(spacing);
        layout->setContentsMargins(margins);
        return layout;
    }
    static QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {})
    {
        auto* layout = new QVBoxLayout(owner);
        layout->setSpacing(spacing);
        layout->setContentsMargins(margins);
        return layout;
    }
    // Takes every item out and deletes it with its widget, so that a list can be built again.
    static void clear(QLayout* layout)
    {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
};
