/*
 * Forwards each job to the cut-out maker or the hand painter; only the two jobs that start from a
 * photo use the vision.
 */
#include "App/Pet/PictureWork.h"

#include "Kit/Hand/HandPainter.h"

PetCutout::Result VisionPictureWork::cutOut(const QImage& photo) const
{
    return PetCutout::make(photo, m_vision);
}

PaintedHand VisionPictureWork::paintHand(const QImage& photo) const
{
    return HandPainter::paint(photo, std::nullopt, m_vision);
}

// Static, so other subclasses can paint the same frames.
std::vector<QImage> PictureWork::paintPettingFrames(const HandProfile& profile)
{
    return HandPainter::stages(profile, frameHeight, HandPainter::stageCount);
}

std::vector<QImage> VisionPictureWork::pettingFrames(const HandProfile& profile) const
{
    return paintPettingFrames(profile);
}
