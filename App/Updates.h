#pragma once

// Self-updating. Linux installs come from the distribution's packages or a build of one's own, so
// no build names an update feed and this object stays inert: it never checks and never probes.

#include <QObject>
#include <QString>

class Updates : public QObject {
    Q_OBJECT
public:
    explicit Updates(QObject* parent = nullptr) : QObject(parent) {}

    // Without a feed there is nothing to start.
    void start() { m_started = true; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool canCheckForUpdates() const { return false; }

private:
    bool m_started = false;
};
