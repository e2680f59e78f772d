#pragma once

// The petting guide as it runs: its page shows what the pet model, its light sensor and the
// pointer-petting preference say now, with a live preview of the pet, and switches to the thanks
// once the pet is petted while it shows (and stays there).

#include "App/Drawing/PetView.h"

#include <QWidget>

#include <functional>

class PettingGuideView;
class RoundedFont;
class Theme;

class PettingGuide : public QWidget {
    Q_OBJECT
public:
    static constexpr double previewHeight = 84;

    // The view's services also give the model, its sensor and the settings the guide reads.
    PettingGuide(Theme& theme, const RoundedFont& font, PetView::Services services, std::function<void()> done,
                 QWidget* parent = nullptr);

    [[nodiscard]] PettingGuideView& page() const { return *m_page; }
    [[nodiscard]] bool petted() const { return m_petted; }

private:
    void refresh();

    PetView::Services m_services;
    PettingGuideView* m_page;
    bool m_petted = false;
};
