/*
 * Starts the pet without waiting for any account: start() gets the model going before the window
 * is shown, and then offers the guide if a callback was given.
 */
#include "App/Cloud.h"

#include "App/NotchWindow.h"
#include "App/PetModel.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/UnconfiguredBackend.h"

Cloud::Cloud(PetModel& model, Platform::Defaults& defaults, std::function<void()> showGuide, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_showGuide(std::move(showGuide)),
      m_backend(std::make_unique<UnconfiguredBackend>()),
      m_account(std::make_unique<Account>(*m_backend, defaults))
{
}

// Defined where the backend and Account are complete types, as their unique_ptrs need for
// deletion.
Cloud::~Cloud() = default;

void Cloud::start(NotchWindow& window)
{
    m_model.start();
    m_model.loadSprite();
    window.setIsShown(true);
    window.applyPreferences();
    if (m_showGuide)
        m_showGuide();
}
