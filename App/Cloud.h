#pragma once

// Stands where the cloud coordinator will: the pet comes alive as soon as launching has built its
// panel, with no account. The account it holds stays signed out over a backend that knows no
// server, so that what reads the account (reopening, the windows) has one to read.

#include <QObject>

#include <functional>
#include <memory>

class Account;
class CloudBackend;
class NotchWindow;
class PetModel;
namespace Platform {
class Defaults;
}

class Cloud : public QObject {
    Q_OBJECT
public:
    // showGuide shows the one-time petting guide; the pet's coming alive is the moment for it.
    Cloud(PetModel& model, Platform::Defaults& defaults, std::function<void()> showGuide, QObject* parent = nullptr);
    ~Cloud() override;

    [[nodiscard]] Account& account() const { return *m_account; }

    // Starts the pet and shows it in the panel. Called once, when launching finishes.
    void start(NotchWindow& window);

private:
    PetModel& m_model;
    std::function<void()> m_showGuide;
    std::unique_ptr<CloudBackend> m_backend;
    std::unique_ptr<Account> m_account;
};
