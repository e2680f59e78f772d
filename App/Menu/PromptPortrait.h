#pragma once

// The sign-in prompt's picture of the built-in pet: faded towards grey and a little see-through,
// at a fixed height.

#include <QImage>
#include <QWidget>

class PromptPortrait : public QWidget {
    Q_OBJECT
public:
    PromptPortrait(const QImage& image, int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
