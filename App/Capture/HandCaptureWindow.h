#pragma once

// The camera window that captures one photo of the user's hand and paints it.
// Until the camera window exists this opens nothing and completes with no hand.

#include "Kit/Hand/PaintedHand.h"

#include <QObject>

#include <functional>
#include <optional>

class HandCaptureWindow : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<PaintedHand>)>;

    explicit HandCaptureWindow(QObject* parent = nullptr) : QObject(parent) {}

    // Closes any open capture window, opens a new one and calls done once, on a later turn of the
    // main loop, with the painted hand or with nothing when the window closes without one.
    virtual void present(Done done);
};
